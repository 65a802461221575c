#!/usr/bin/env python3
"""Checks a built zantrel-sign package: its files, the host manifests'
paths and extension ids, the installed RUNPATHs and the dependencies.

    packaging/deb/check_package.py build/package/zantrel-sign_<version>_amd64.deb
"""
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

DEB = None
LIB = "usr/lib/zantrel-sign/"
HOST = "/usr/lib/zantrel-sign/nativehost"
MANIFESTS = {
    "chromium": "etc/chromium/native-messaging-hosts/com.quenor.zantrel_sign.json",
    "firefox": "usr/lib/mozilla/native-messaging-hosts/com.quenor.zantrel_sign.json",
}
SHIPPED = [
    LIB + name for name in (
        "nativehost", "libzs_window_system.so", "libzs_xmlengine.so", "libzs_fontengine.so",
        "libzs_com.so",
        "NP_SealkitEBICSChipcard-x86.so", "NP_SealkitEBICSSoftware-x86.so",
        "NP_SealkitSecoder-x86.so", "NP_SealkitHBCIChipcard-x86.so",
        "SealkitEBICSChipcard-x64.so", "SealkitEBICSSoftware-x64.so",
        "SealkitSecoder-x64.so", "SealkitHBCIChipcard-x64.so")
] + list(MANIFESTS.values()) + [
    "usr/share/zantrel-sign/extension/zantrel-sign-chromium.zip",
    "usr/share/zantrel-sign/extension/zantrel-sign-firefox.xpi",
    "usr/share/zantrel-sign/extension/chromium/manifest.json",
    "usr/share/zantrel-sign/extension/firefox/manifest.json",
    "etc/zantrel-sign/settings",
    "usr/share/doc/zantrel-sign/copyright",
    "usr/share/doc/zantrel-sign/changelog.gz",
]
# The deployment settings the example names, each commented out.
DEPLOYMENT_SETTINGS = (
    "BankRootCertificate", "Rdh1DefaultUserName", "Rdh1MacKeyConstant",
    "BdbNonStandardTerminalCode", "DbSignTransportPinSource", "Pkcs12IssuerKey",
    "Pkcs12IssuerName", "Pkcs12IssuerEmail", "Pkcs12UploadPasswordPart")


def field(name):
    return subprocess.run(["dpkg-deb", "--field", DEB, name], check=True,
                          capture_output=True, text=True).stdout.strip()


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="zs-package-")
        cls.root = pathlib.Path(cls.folder.name)
        subprocess.run(["dpkg-deb", "--extract", DEB, str(cls.root)], check=True)
        listing = subprocess.run(["dpkg-deb", "--contents", DEB], check=True,
                                 capture_output=True, text=True).stdout
        cls.entries = [line.split()[-1].lstrip("./") for line in listing.splitlines()
                       if line.startswith("-")]
        cls.owners = {line.split()[1] for line in listing.splitlines()}

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_it_holds_every_shipped_file_owned_by_root(self):
        for path in SHIPPED:
            self.assertIn(path, self.entries)
        self.assertEqual(self.owners, {"root/root"})
        # Nothing of the tests or tools: no test library, no test host.
        self.assertFalse([e for e in self.entries if "Test" in e or "nativehost_test" in e])

    def test_the_host_manifests_name_the_installed_host_and_the_extension(self):
        for browser, path in MANIFESTS.items():
            manifest = json.loads((self.root / path).read_text())
            self.assertEqual(manifest["name"], "com.quenor.zantrel_sign")
            self.assertEqual(manifest["path"], HOST)
            self.assertEqual(manifest["type"], "stdio")
            extension = json.loads((self.root / "usr/share/zantrel-sign/extension" / browser
                                    / "manifest.json").read_text())
            if browser == "chromium":
                self.assertEqual(len(manifest["allowed_origins"]), 1)
                self.assertRegex(manifest["allowed_origins"][0], r"^chrome-extension://[a-p]{32}/$")
                self.assertIn("service_worker", extension["background"])
            else:
                self.assertEqual(manifest["allowed_extensions"],
                                 [extension["browser_specific_settings"]["gecko"]["id"]])
                self.assertIn("scripts", extension["background"])

    def test_every_program_and_library_finds_the_others_through_its_own_folder(self):
        for path in self.entries:
            if not path.startswith(LIB):
                continue
            dynamic = subprocess.run(["readelf", "-d", str(self.root / path)], check=True,
                                     capture_output=True, text=True).stdout
            paths = [line.split("[", 1)[1].rstrip("]") for line in dynamic.splitlines()
                     if "(RUNPATH)" in line or "(RPATH)" in line]
            self.assertIn(paths, ([], ["$ORIGIN"]), path)

    def test_it_depends_on_the_libraries_it_links_and_on_the_pcsc_daemon(self):
        depends = [part.strip().split(" ")[0] for part in field("Depends").split(",")]
        for package in ("libc6", "libssl3", "libpcsclite1", "libxerces-c3.2", "pcscd"):
            self.assertIn(package, depends)

    def test_the_settings_example_sets_nothing(self):
        text = (self.root / "etc/zantrel-sign/settings").read_text()
        for name in DEPLOYMENT_SETTINGS:
            self.assertIn("#%s=\n" % name, text)
        for line in text.splitlines():
            self.assertTrue(line == "" or line.startswith("#"), line)
        conffiles = subprocess.run(["dpkg-deb", "--info", DEB, "conffiles"], check=True,
                                   capture_output=True, text=True).stdout.split()
        self.assertEqual(sorted(conffiles), sorted(
            ["/etc/zantrel-sign/settings", "/" + MANIFESTS["chromium"]]))


def main():
    global DEB
    if len(sys.argv) < 2:
        sys.exit("usage: check_package.py DEB [unittest arguments]")
    DEB = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
