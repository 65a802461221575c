#!/usr/bin/env python3
"""The installed package in Debian's own browsers, as a user meets it.

Run by packaging/deb/install-test inside the throwaway root, as an
unprivileged user. With `installed`, Debian's /usr/bin/chromium and
/usr/bin/firefox-esr each start with a fresh profile and load the extension
only from where the package put it; a bank's page on 127.0.0.1 has a hash
value signed with the demonstration key file, the password typed into the
dialog, and the openssl program checks the posted signature. The host and
its manifests are the package's. With `removed` (after `apt-get remove`),
both browsers start again on the same profiles and must have no trace of the
extension. The steps are those of the browser tests in tests/browser/.

    browser-sign.py installed --profiles DIR --demokeyfile ZS_DEMOKEYFILE
    browser-sign.py removed --profiles DIR
"""
import argparse
import json
import pathlib
import sys
import unittest

# The harness is imported from the source tree, which stays free of
# compiled files.
sys.dont_write_bytecode = True
TOP = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(TOP / "tests" / "browser"))
import extension_end_to_end_test as harness  # noqa: E402
import firefox_end_to_end_test as firefox_test  # noqa: E402

ARGS = None
HOST = "/usr/lib/zantrel-sign/nativehost"
HOST_MANIFEST = "native-messaging-hosts/com.quenor.zantrel_sign.json"
CHROMIUM_MANIFEST = pathlib.Path("/etc/chromium") / HOST_MANIFEST
FIREFOX_MANIFEST = pathlib.Path("/usr/lib/mozilla") / HOST_MANIFEST
# Debian's launcher loads every extension folder it finds here.
CHROMIUM_EXTENSIONS = "/usr/share/chromium/extensions/"
# The test profile's settings that decide whether Firefox loads and enables an
# add-on of the system's folders: a user's fresh profile has Debian's values,
# so the test must too.
SCOPE_PREFERENCES = ("extensions.autoDisableScopes", "extensions.enabledScopes",
                     "extensions.startupScanScopes", "extensions.unsignedScopes",
                     "xpinstall.signatures.required")


def loaded_extensions(browser):
    """The extension folders Debian's launcher told the browser to load."""
    # The launcher is a script that ends by starting the browser in its
    # place: once the browser answers, the process's arguments are its own.
    browser.send("Browser.getVersion")
    folders = []
    for argument in harness.command_line(browser.pid):
        if argument.startswith("--load-extension="):
            folders += [f for f in argument.split("=", 1)[1].split(",") if f.strip()]
    return folders


def firefox_add_on(profile):
    """The profile's entry of the add-on in Firefox's add-on database, which
    Firefox writes before it ends; None when it lists no such add-on."""
    database = json.loads((profile / "extensions.json").read_text(encoding="utf-8"))
    return next((a for a in database["addons"] if a["id"] == firefox_test.GECKO_ID), None)


class AsInstalled:
    """The package's host; the browsers as Debian starts them, on the
    profiles of ARGS.profiles, with nothing of the extension added by the
    test."""

    def host(self):
        return HOST

    def extra_environment(self):
        return {}

    def profile_folder(self):
        return ARGS.profiles / self.BROWSER

    def chromium_program(self):
        return "/usr/bin/chromium"

    def extension_arguments(self):
        return []

    def firefox_program(self):
        return "/usr/bin/firefox-esr"

    def preferences(self):
        return {name: value for name, value in firefox_test.bidi_client.PREFERENCES.items()
                if name not in SCOPE_PREFERENCES}

    def install_extension(self):
        pass

    def assert_fresh_profile(self):
        self.assertFalse(self.profile.exists(), "the profile %s is not fresh" % self.profile)


class ChromiumSigns(AsInstalled, harness.KeyFileSigning):
    BROWSER = "chromium"

    def install_host(self):
        self.assert_fresh_profile()
        self.host_manifest = json.loads(CHROMIUM_MANIFEST.read_text())
        self.assertEqual(self.host_manifest["path"], HOST)
        self.extension_origin = self.host_manifest["allowed_origins"][0]
        # The same extension's absence is looked for after the removal.
        (ARGS.profiles / "chromium-origin").write_text(self.extension_origin)

    def setUp(self):
        super().setUp()
        folders = loaded_extensions(self.browser)
        self.assertEqual(len(folders), 1, folders)
        self.assertTrue(folders[0].startswith(CHROMIUM_EXTENSIONS), folders)


class FirefoxSigns(AsInstalled, firefox_test.FirefoxRun, harness.KeyFileSigning):
    BROWSER = "firefox"

    def install_host(self):
        self.assert_fresh_profile()
        self.host_manifest_path = str(FIREFOX_MANIFEST)
        self.host_manifest = json.loads(FIREFOX_MANIFEST.read_text())
        self.assertEqual(self.host_manifest["path"], HOST)

    def test_a_key_file_signs_the_hash_value_of_the_page(self):
        super().test_a_key_file_signs_the_hash_value_of_the_page()
        # Firefox writes its add-on database as it ends.
        self.doCleanups()
        add_on = firefox_add_on(self.profile)
        self.assertIsNotNone(add_on, "Firefox lists no %s" % firefox_test.GECKO_ID)
        self.assertEqual((add_on["location"], add_on["active"]), ("app-system-share", True))


class ChromiumWithoutExtension(AsInstalled, harness.BrowserRun):
    BROWSER = "chromium"

    def install_host(self):
        self.assertFalse(CHROMIUM_MANIFEST.exists())
        self.extension_origin = (ARGS.profiles / "chromium-origin").read_text()

    def test_the_extension_is_not_loaded(self):
        self.assertEqual(loaded_extensions(self.browser), [])
        # An extension the browser holds answers for its pages; one it does
        # not hold is refused.
        target = self.browser.send("Target.createTarget", {"url": "about:blank"})
        session = self.browser.send(
            "Target.attachToTarget", {"targetId": target["targetId"], "flatten": True})["sessionId"]
        loaded = self.browser.send("Page.navigate", {"url": self.extension_origin + "dialog.html"},
                                   session=session)
        self.assertIn("errorText", loaded)
        targets = self.browser.send("Target.getTargets")["targetInfos"]
        self.assertEqual([t for t in targets if t["url"].startswith(self.extension_origin)], [])


class FirefoxWithoutExtension(AsInstalled, firefox_test.FirefoxRun, harness.BrowserRun):
    BROWSER = "firefox"

    def install_host(self):
        self.assertFalse(FIREFOX_MANIFEST.exists())

    def test_the_add_on_is_not_listed(self):
        self.open_bank_page()
        # Firefox writes its add-on database as it ends, with what it found
        # gone since the last start taken out.
        self.doCleanups()
        add_on = firefox_add_on(self.profile)
        self.assertTrue(add_on is None, "Firefox still lists the add-on of %s, active: %s"
                        % (add_on and add_on["path"], add_on and add_on["active"]))


PHASES = {
    "installed": ["ChromiumSigns.test_a_key_file_signs_the_hash_value_of_the_page",
                  "FirefoxSigns.test_a_key_file_signs_the_hash_value_of_the_page"],
    "removed": ["ChromiumWithoutExtension", "FirefoxWithoutExtension"],
}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("phase", choices=sorted(PHASES))
    parser.add_argument("--profiles", required=True, type=pathlib.Path,
                        help="the folder of both browsers' profiles, kept between the phases")
    parser.add_argument("--demokeyfile", help="the demonstration key-file maker")
    ARGS = parser.parse_args()
    if ARGS.phase == "installed" and not ARGS.demokeyfile:
        parser.error("installed needs --demokeyfile")
    ARGS.profiles.mkdir(exist_ok=True)
    devtools = str(TOP / "tools" / "devtools")
    harness.ARGS = argparse.Namespace(devtools=devtools, demokeyfile=ARGS.demokeyfile)
    firefox_test.ARGS = argparse.Namespace(devtools=devtools)
    unittest.main(argv=[sys.argv[0]] + PHASES[ARGS.phase], verbosity=2)


if __name__ == "__main__":
    main()
