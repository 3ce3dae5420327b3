#!/usr/bin/env python3
"""Lists the NuGet package and checks its layout: the managed assembly under
lib/, each native library under its runtime identifier (an ELF shared object
for linux-x64, a 32-bit PE DLL for win-x86), and a manifest naming the package.

    check_package.py Orvel.VERSION.nupkg
"""
import sys
import xml.etree.ElementTree as ET
import zipfile

EXPECTED = {
    "[Content_Types].xml",
    "_rels/.rels",
    "Orvel.nuspec",
    "lib/net45/Orvel.Net.dll",
    "lib/net45/Orvel.Net.xml",
    "runtimes/linux-x64/native/liborvel.so",
    "runtimes/win-x86/native/Orvel.dll",
    "build/net45/Orvel.targets",
}


def main():
    with zipfile.ZipFile(sys.argv[1]) as z:
        names = set(z.namelist())
        for n in sorted(names):
            print(n)
        missing = EXPECTED - names
        assert not missing, "missing from the package: %s" % sorted(missing)
        assert z.read("runtimes/linux-x64/native/liborvel.so")[:4] == b"\x7fELF"
        dll = z.read("runtimes/win-x86/native/Orvel.dll")
        pe = int.from_bytes(dll[0x3C:0x40], "little")
        assert dll[:2] == b"MZ" and dll[pe:pe + 4] == b"PE\0\0", "Orvel.dll is no PE file"
        assert int.from_bytes(dll[pe + 4:pe + 6], "little") == 0x14C, "Orvel.dll is not for i386"
        assert z.read("lib/net45/Orvel.Net.dll")[:2] == b"MZ"
        ns = {"n": "http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd"}
        meta = ET.fromstring(z.read("Orvel.nuspec")).find("n:metadata", ns)
        assert meta.find("n:id", ns).text == "Orvel"
        assert meta.find("n:license", ns).text == "Apache-2.0"
    print("package layout ok")


if __name__ == "__main__":
    main()
