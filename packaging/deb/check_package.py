#!/usr/bin/env python3
"""Checks a built zantrel-sign package: its files and links, the host
manifests' paths and extension ids, Debian's hardening of each ELF file, the
installed RUNPATHs, the dependencies, the conffiles, and that removal leaves
nothing of it in either browser's folders.

    packaging/deb/check_package.py build/package/zantrel-sign_<version>_amd64.deb

Each check is a function that lists the faults it finds; its own tests
(class Checks, which compile small programs with gcc) show it refusing bad
cases.
"""
import importlib.machinery
import importlib.util
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

DEB = None
HERE = pathlib.Path(__file__).resolve().parent
LIB = "usr/lib/zantrel-sign/"
HOST = "/usr/lib/zantrel-sign/nativehost"
HOST_NAME = "com.quenor.zantrel_sign"
EXTENSION = "usr/share/zantrel-sign/extension/"
GECKO_ID = "zantrel-sign@quenor.com"
FIREFOX_APP = "{ec8030f7-c20a-464f-9b0e-13a3a9e97384}"
# The one Chromium-style host manifest, below /usr so that removal takes it.
CHROMIUM_HOST = "usr/share/zantrel-sign/native-messaging-hosts/" + HOST_NAME + ".json"
# Where each browser reads the host manifest: browser -> (path, manifest style).
MANIFESTS = {
    "chromium": ("etc/chromium/native-messaging-hosts/" + HOST_NAME + ".json", "chromium"),
    "chrome": ("etc/opt/chrome/native-messaging-hosts/" + HOST_NAME + ".json", "chromium"),
    "firefox": ("usr/lib/mozilla/native-messaging-hosts/" + HOST_NAME + ".json", "firefox"),
}
# The package's links and their targets exactly as shipped.
LINKS = {
    MANIFESTS["chromium"][0]: "/" + CHROMIUM_HOST,
    MANIFESTS["chrome"][0]: "/" + CHROMIUM_HOST,
    "usr/share/chromium/extensions/zantrel-sign": "../../zantrel-sign/extension/chromium",
    "usr/share/mozilla/extensions/%s/%s.xpi" % (FIREFOX_APP, GECKO_ID):
        "../../../zantrel-sign/extension/zantrel-sign-firefox.xpi",
}
SHIPPED = [
    LIB + name for name in (
        "nativehost", "libzs_window_system.so", "libzs_xmlengine.so", "libzs_fontengine.so",
        "libzs_com.so",
        "NP_SealkitEBICSChipcard-x86.so", "NP_SealkitEBICSSoftware-x86.so",
        "NP_SealkitSecoder-x86.so", "NP_SealkitHBCIChipcard-x86.so",
        "SealkitEBICSChipcard-x64.so", "SealkitEBICSSoftware-x64.so",
        "SealkitSecoder-x64.so", "SealkitHBCIChipcard-x64.so")
] + [
    CHROMIUM_HOST, MANIFESTS["firefox"][0],
    EXTENSION + "zantrel-sign-chromium.zip",
    EXTENSION + "zantrel-sign-firefox.xpi",
    EXTENSION + "chromium/manifest.json",
    EXTENSION + "firefox/manifest.json",
    "etc/zantrel-sign/settings",
    "usr/share/lintian/overrides/zantrel-sign",
    "usr/share/doc/zantrel-sign/copyright",
    "usr/share/doc/zantrel-sign/changelog.gz",
]
CONFFILES = ["/etc/zantrel-sign/settings"]
# What the programs load: linked (the first four) or opened at run time
# (the PC/SC client library, by the reader search).
DEPENDS = ("libc6", "libssl3", "libxerces-c3.2", "libjsoncpp25", "libpcsclite1")
# What a user may go without: the PC/SC daemon (card readers; a key-file user
# needs none), zenity (file and certificate choice), xclip (clipboard) and
# cups-client (printing).
RECOMMENDS = ("pcscd", "zenity", "xclip", "cups-client")
# The deployment settings the example names, each commented out.
DEPLOYMENT_SETTINGS = (
    "BankRootCertificate", "Rdh1DefaultUserName", "Rdh1MacKeyConstant",
    "BdbNonStandardTerminalCode", "DbSignTransportPinSource", "Pkcs12IssuerKey",
    "Pkcs12IssuerName", "Pkcs12IssuerEmail", "Pkcs12UploadPasswordPart")
# The C functions lintian knows a fortified (__<name>_chk) variant of.
LINTIAN_HARDENED_FUNCTIONS = pathlib.Path("/usr/share/lintian/data/binaries/hardened-functions")
# Functions that fill a caller's buffer: a file calling them has functions
# with buffers of their own, which -fstack-protector-strong guards.
BUFFER_FUNCTIONS = {"memcpy", "memmove", "memset"}


def load_tool(name, path):
    loader = importlib.machinery.SourceFileLoader(name, str(path))
    spec = importlib.util.spec_from_loader(name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


HOST_MANIFEST_TOOL = load_tool("install_host_manifest",
                               HERE.parent.parent / "tools/extension/install-host-manifest")


def hardened_functions():
    names = set()
    for line in LINTIAN_HARDENED_FUNCTIONS.read_text().splitlines():
        line = line.strip()
        if line and not line.startswith("#"):
            names.add(line)
    return names


def is_elf(path):
    with open(path, "rb") as file:
        return file.read(4) == b"\x7fELF"


def elf_faults(path):
    """Debian's hardening features the ELF file lacks, by the names of
    lintian's tags (hardening-no-relro, -bindnow, -pie, -fortify-functions,
    with lintian's rules) and no-stack-protector."""
    text = subprocess.run(["readelf", "--wide", "--file-header", "--program-headers",
                           "--dynamic", "--dyn-syms", str(path)],
                          check=True, capture_output=True, text=True).stdout
    elf_type = re.search(r"^\s*Type:\s+(\S+)", text, re.M).group(1)
    headers = {line.split()[0] for line in text.splitlines()
               if re.match(r"^\s+[A-Z_]+\s+0x", line)}
    dynamic = {}
    for line in text.splitlines():
        found = re.match(r"^\s*0x[0-9a-f]+\s+\((\w+)\)\s+(.*)$", line)
        if found:
            dynamic.setdefault(found.group(1), []).append(found.group(2))
    flags = " ".join(dynamic.get("FLAGS", [])).split()
    flags_1 = " ".join(dynamic.get("FLAGS_1", [])).replace("Flags:", "").split()
    imported = set()
    for line in text.splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[0].endswith(":") and fields[6] == "UND":
            imported.add(fields[7].split("@")[0])

    faults = []
    if "NEEDED" in dynamic:
        if "GNU_RELRO" not in headers:
            faults.append("hardening-no-relro")
        if "NOW" not in flags_1 or "BIND_NOW" not in flags:
            faults.append("hardening-no-bindnow")
    # A program has an interpreter; a PIE is of type DYN and says so in
    # FLAGS_1 (a shared library is DYN without it).
    if elf_type == "EXEC" or ("INTERP" in headers and "PIE" not in flags_1):
        faults.append("hardening-no-pie")
    hardened = hardened_functions()
    fortified = {name[2:-4] for name in imported
                 if name.startswith("__") and name.endswith("_chk")} & hardened
    if imported & hardened and not fortified:
        faults.append("hardening-no-fortify-functions")
    if imported & (hardened | BUFFER_FUNCTIONS) and "__stack_chk_fail" not in imported:
        faults.append("no-stack-protector")
    return faults


def fortify_overrides(root):
    """The files the package's lintian overrides exempt from lintian's
    fortify rule."""
    overrides = root / "usr/share/lintian/overrides/zantrel-sign"
    found = re.findall(r"^zantrel-sign: hardening-no-fortify-functions \[(\S+)\]$",
                       overrides.read_text(), re.M)
    return set(found)


def in_root(root, path):
    """path (absolute or relative to root) as a file below root, with every
    link resolved inside root as the installed system would."""
    parts = list(pathlib.PurePosixPath(path).relative_to("/").parts
                 if str(path).startswith("/") else pathlib.PurePosixPath(path).parts)
    resolved = []
    for _ in range(100):
        if not parts:
            return root.joinpath(*resolved)
        part = parts.pop(0)
        if part == "..":
            resolved = resolved[:-1]
            continue
        candidate = root.joinpath(*resolved, part)
        if candidate.is_symlink():
            target = pathlib.PurePosixPath(os.readlink(candidate))
            if target.is_absolute():
                resolved = []
                parts = list(target.relative_to("/").parts) + parts
            else:
                parts = list(target.parts) + parts
            continue
        resolved.append(part)
    raise ValueError("too many links: " + str(path))


def layout_faults(root):
    """Files and links the package lacks, links that name another target or
    one that is not in the package, and host manifests that name another
    host or extension than the package's own."""
    faults = []
    for path in SHIPPED:
        if (root / path).is_symlink() or not (root / path).is_file():
            faults.append("no file " + path)
    for path, target in LINKS.items():
        if not (root / path).is_symlink():
            faults.append("no link " + path)
            continue
        if os.readlink(root / path) != target:
            faults.append("link %s names %s" % (path, os.readlink(root / path)))
        if not in_root(root, path).exists():
            faults.append("link %s names nothing in the package" % path)
    if faults:
        return faults

    extensions = {browser: json.loads((root / EXTENSION / browser / "manifest.json").read_text())
                  for browser in ("chromium", "firefox")}
    chromium_id = HOST_MANIFEST_TOOL.chromium_extension_id(extensions["chromium"])
    gecko_id = extensions["firefox"]["browser_specific_settings"]["gecko"]["id"]
    if gecko_id != GECKO_ID:
        faults.append("the Firefox extension's id is " + gecko_id)
    # What each browser loads is the extension the host manifests allow.
    loaded = in_root(root, "usr/share/chromium/extensions/zantrel-sign/manifest.json")
    if HOST_MANIFEST_TOOL.chromium_extension_id(json.loads(loaded.read_text())) != chromium_id:
        faults.append("Chromium loads another extension")
    with zipfile.ZipFile(in_root(root, "usr/share/mozilla/extensions/%s/%s.xpi"
                                 % (FIREFOX_APP, GECKO_ID))) as xpi:
        xpi_id = json.loads(xpi.read("manifest.json"))["browser_specific_settings"]["gecko"]["id"]
    if xpi_id != gecko_id:
        faults.append("Firefox loads the add-on " + xpi_id)
    for browser, (path, style) in MANIFESTS.items():
        manifest = json.loads(in_root(root, path).read_text())
        wanted = {"name": HOST_NAME, "path": HOST, "type": "stdio"}
        if style == "chromium":
            wanted["allowed_origins"] = ["chrome-extension://%s/" % chromium_id]
        else:
            wanted["allowed_extensions"] = [gecko_id]
        for key, value in wanted.items():
            if manifest.get(key) != value:
                faults.append("%s's host manifest has %s %r" % (browser, key, manifest.get(key)))
    return faults


def relation_names(value):
    return [part.strip().split(" ")[0] for part in value.split(",") if part.strip()]


def control_faults(depends, recommends):
    faults = ["no Depends on " + name for name in DEPENDS if name not in relation_names(depends)]
    for name in RECOMMENDS:
        if name in relation_names(depends):
            faults.append("Depends on " + name)
        if name not in relation_names(recommends):
            faults.append("no Recommends of " + name)
    return faults


def field(deb, name):
    return subprocess.run(["dpkg-deb", "--field", deb, name], check=True,
                          capture_output=True, text=True).stdout.strip()


def control_member(deb, name):
    done = subprocess.run(["dpkg-deb", "--info", deb, name], capture_output=True, text=True)
    return done.stdout if done.returncode == 0 else None


class Package(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="zs-package-")
        cls.root = pathlib.Path(cls.folder.name)
        subprocess.run(["dpkg-deb", "--extract", DEB, str(cls.root)], check=True)
        listing = subprocess.run(["dpkg-deb", "--contents", DEB], check=True,
                                 capture_output=True, text=True).stdout
        cls.entries = [line.split()[5].lstrip("./") for line in listing.splitlines()
                       if line.startswith("-")]
        cls.owners = {line.split()[1] for line in listing.splitlines()}

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_it_holds_every_shipped_file_and_link_owned_by_root(self):
        self.assertEqual(layout_faults(self.root), [])
        for path in SHIPPED:
            self.assertIn(path, self.entries)
        self.assertEqual(self.owners, {"root/root"})
        # Nothing of the tests or tools: no test library, no test host.
        self.assertFalse([e for e in self.entries if "Test" in e or "nativehost_test" in e])

    def test_every_elf_file_has_debians_hardening(self):
        elves = [path for path in self.entries if is_elf(self.root / path)]
        self.assertEqual(sorted(elves), sorted(p for p in SHIPPED if p.startswith(LIB)))
        overridden = fortify_overrides(self.root)
        for path in elves:
            faults = elf_faults(self.root / path)
            # lintian cannot tell a file whose every call the compiler
            # validated from one built without _FORTIFY_SOURCE; such a file
            # is named in the package's overrides and, compiled with the
            # same flags, has the stack protector.
            if path in overridden:
                self.assertIn("hardening-no-fortify-functions", faults,
                              "the override of %s is no longer needed" % path)
                faults.remove("hardening-no-fortify-functions")
            self.assertEqual(faults, [], path)

    def test_every_program_and_library_finds_the_others_through_its_own_folder(self):
        for path in self.entries:
            if not path.startswith(LIB):
                continue
            dynamic = subprocess.run(["readelf", "-d", str(self.root / path)], check=True,
                                     capture_output=True, text=True).stdout
            paths = [line.split("[", 1)[1].rstrip("]") for line in dynamic.splitlines()
                     if "(RUNPATH)" in line or "(RPATH)" in line]
            self.assertIn(paths, ([], ["$ORIGIN"]), path)

    def test_it_depends_on_what_it_loads_and_recommends_the_desktop_helpers(self):
        self.assertEqual(control_faults(field(DEB, "Depends"), field(DEB, "Recommends")), [])

    def test_the_settings_example_sets_nothing_and_is_the_only_conffile(self):
        text = (self.root / "etc/zantrel-sign/settings").read_text()
        for name in DEPLOYMENT_SETTINGS:
            self.assertIn("#%s=\n" % name, text)
        for line in text.splitlines():
            self.assertTrue(line == "" or line.startswith("#"), line)
        self.assertEqual(sorted((control_member(DEB, "conffiles") or "").split()), CONFFILES)
        in_etc = [e for e in self.entries if e.startswith("etc/")]
        self.assertEqual(["/" + e for e in in_etc], CONFFILES)

    def test_removal_leaves_only_the_settings_and_purging_nothing(self):
        if os.geteuid() != 0:
            self.skipTest("dpkg installs into a root of its own only as root")
        with tempfile.TemporaryDirectory(prefix="zs-dpkg-root-") as name:
            root = pathlib.Path(name)
            for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"):
                (root / folder).mkdir(parents=True)
            (root / "var/lib/dpkg/status").touch()
            # Google Chrome's folder may exist without this package.
            (root / "etc/opt/chrome").mkdir(parents=True)
            before = snapshot(root)

            def dpkg(*args):
                done = subprocess.run(
                    ["dpkg", "--root=" + name, "--log=/dev/null", "--force-depends",
                     "--force-script-chrootless", *args], capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

            found = {}
            dpkg("--install", DEB)
            found["installed"] = layout_faults(root)
            dpkg("--remove", "zantrel-sign")
            found["removed"] = snapshot(root) - before
            dpkg("--install", DEB)
            (root / "etc/zantrel-sign/settings.local").write_text("#TraceFile=\n")
            dpkg("--purge", "zantrel-sign")
            found["purged"] = snapshot(root) - before
            self.assertEqual(found, {
                "installed": [],
                # The settings example, a conffile, outlives removal.
                "removed": {"etc/zantrel-sign", "etc/zantrel-sign/settings"},
                "purged": set(),
            })


def snapshot(root):
    """Every path below root but dpkg's own records."""
    paths = set()
    for folder, dirs, files in os.walk(root):
        for entry in dirs + files:
            path = os.path.relpath(os.path.join(folder, entry), root)
            if not path.startswith("var/lib/dpkg"):
                paths.add(path)
    return paths


# A function with buffers of its own that calls fortifiable functions.
PROGRAM = r"""
#include <stdio.h>
#include <string.h>
#include <unistd.h>
int describe(int fd, const char *name)
{
    char line[64];
    ssize_t got = read(fd, line, sizeof line);
    char text[128];
    snprintf(text, sizeof text, "%s:%zd", name, got);
    return (int)strlen(text) + line[0];
}
int main(int argc, char **argv) { return describe(0, argv[argc - 1]); }
"""
# Code without buffers: no function of it needs the stack protector.
PLAIN_LIBRARY = "int add(int a, int b) { return a + b; }\n"
HARDENED = ["-O2", "-D_FORTIFY_SOURCE=2", "-fstack-protector-strong",
            "-Wl,-z,relro", "-Wl,-z,now"]


def without(flags, *dropped):
    return [flag for flag in flags if flag not in dropped]


class Checks(unittest.TestCase):
    """The checks refuse what lacks a feature and pass what has it."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="zs-check-")
        cls.work = pathlib.Path(cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def build(self, name, source, flags):
        (self.work / (name + ".c")).write_text(source)
        subprocess.run(["gcc", *flags, str(self.work / (name + ".c")), "-o",
                        str(self.work / name)], check=True)
        return self.work / name

    def test_elf_faults(self):
        library = ["-shared", "-fPIC"]
        cases = [
            ("hardened program", PROGRAM, HARDENED + ["-fPIE", "-pie"], []),
            ("no relro", PROGRAM, without(HARDENED, "-Wl,-z,relro") + ["-Wl,-z,norelro"],
             ["hardening-no-relro"]),
            ("lazy binding", PROGRAM, without(HARDENED, "-Wl,-z,now") + ["-Wl,-z,lazy"],
             ["hardening-no-bindnow"]),
            ("no PIE", PROGRAM, HARDENED + ["-fno-PIE", "-no-pie"], ["hardening-no-pie"]),
            ("no fortify", PROGRAM, without(HARDENED, "-D_FORTIFY_SOURCE=2") + ["-U_FORTIFY_SOURCE"],
             ["hardening-no-fortify-functions"]),
            ("no stack protector", PROGRAM,
             without(HARDENED, "-fstack-protector-strong") + ["-fno-stack-protector"],
             ["no-stack-protector"]),
            ("unhardened program", PROGRAM,
             ["-O2", "-U_FORTIFY_SOURCE", "-fno-stack-protector", "-fno-PIE", "-no-pie",
              "-Wl,-z,norelro", "-Wl,-z,lazy"],
             ["hardening-no-relro", "hardening-no-bindnow", "hardening-no-pie",
              "hardening-no-fortify-functions", "no-stack-protector"]),
            ("hardened library", PROGRAM.replace("int main", "int unused"), HARDENED + library, []),
            ("unhardened library", PROGRAM.replace("int main", "int unused"),
             ["-O2", "-U_FORTIFY_SOURCE", "-fno-stack-protector", "-Wl,-z,norelro",
              "-Wl,-z,lazy"] + library,
             ["hardening-no-relro", "hardening-no-bindnow", "hardening-no-fortify-functions",
              "no-stack-protector"]),
            ("library without buffers", PLAIN_LIBRARY,
             ["-O2", "-fno-stack-protector", "-Wl,-z,relro", "-Wl,-z,now"] + library, []),
        ]
        for number, (name, source, flags, faults) in enumerate(cases):
            with self.subTest(name):
                self.assertEqual(elf_faults(self.build("case%d" % number, source, flags)), faults)

    def stage(self):
        """A fresh copy of the built package's files."""
        root = self.work / "stage"
        shutil.rmtree(root, ignore_errors=True)
        subprocess.run(["dpkg-deb", "--extract", DEB, str(root)], check=True)
        return root

    def test_layout_faults(self):
        chromium_link = MANIFESTS["chromium"][0]
        chrome_link = MANIFESTS["chrome"][0]
        xpi_link = "usr/share/mozilla/extensions/%s/%s.xpi" % (FIREFOX_APP, GECKO_ID)

        def rewrite(path, key, value):
            def damage(root):
                manifest = json.loads((root / path).read_text())
                manifest[key] = value
                (root / path).write_text(json.dumps(manifest))
            return damage

        cases = [
            ("as built", lambda root: None, []),
            ("no Chrome manifest", lambda root: (root / chrome_link).unlink(),
             ["no link " + chrome_link]),
            ("no Chromium extension",
             lambda root: (root / "usr/share/chromium/extensions/zantrel-sign").unlink(),
             ["no link usr/share/chromium/extensions/zantrel-sign"]),
            ("no add-on", lambda root: (root / xpi_link).unlink(), ["no link " + xpi_link]),
            ("add-on under another name", lambda root: os.rename(
                root / xpi_link, root / xpi_link.replace(GECKO_ID, "other@quenor.com")),
             ["no link " + xpi_link]),
            ("manifest as a file in /etc", lambda root: (
                (root / chromium_link).unlink(),
                shutil.copyfile(root / CHROMIUM_HOST, root / chromium_link)),
             ["no link " + chromium_link]),
            ("link to a missing target", lambda root: (root / CHROMIUM_HOST).unlink(),
             ["no file " + CHROMIUM_HOST,
              "link %s names nothing in the package" % chromium_link,
              "link %s names nothing in the package" % chrome_link]),
            ("another host", rewrite(CHROMIUM_HOST, "path", "/usr/bin/other"),
             ["chromium's host manifest has path '/usr/bin/other'",
              "chrome's host manifest has path '/usr/bin/other'"]),
            ("another origin", rewrite(CHROMIUM_HOST, "allowed_origins", []),
             ["chromium's host manifest has allowed_origins []",
              "chrome's host manifest has allowed_origins []"]),
            ("another add-on", rewrite(MANIFESTS["firefox"][0], "allowed_extensions", ["x@y"]),
             ["firefox's host manifest has allowed_extensions ['x@y']"]),
        ]
        for name, damage, faults in cases:
            with self.subTest(name):
                root = self.stage()
                damage(root)
                self.assertEqual(layout_faults(root), faults)

    def test_control_faults(self):
        depends = "libc6 (>= 2.34), libssl3 (>= 3.0.0), libxerces-c3.2, libjsoncpp25, libpcsclite1"
        recommends = "pcscd, zenity, xclip, cups-client"
        cases = [
            ("as shipped", depends, recommends, []),
            ("the daemon required", depends + ", pcscd", recommends, ["Depends on pcscd"]),
            ("no client library", depends.replace(", libpcsclite1", ""), recommends,
             ["no Depends on libpcsclite1"]),
            ("no helpers", depends, "pcscd", ["no Recommends of zenity", "no Recommends of xclip",
                                              "no Recommends of cups-client"]),
        ]
        for name, given_depends, given_recommends, faults in cases:
            with self.subTest(name):
                self.assertEqual(control_faults(given_depends, given_recommends), faults)


def main():
    global DEB
    if len(sys.argv) < 2:
        sys.exit("usage: check_package.py DEB [unittest arguments]")
    DEB = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
