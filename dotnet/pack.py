#!/usr/bin/env python3
"""Assembles the NuGet package Orvel.VERSION.nupkg (a zip in NuGet's layout)
from what the builds made, without the .NET SDK:

    pack.py --version V --assembly DIR/Orvel.Net.dll --linux-x64 liborvel.so
            --win-x86 Orvel.dll [--license LICENSE] -o OUT.nupkg

lib/net45/            the managed assembly Orvel.Net.dll and its XML documentation
runtimes/linux-x64/native/liborvel.so, runtimes/win-x86/native/Orvel.dll
build/net45/Orvel.targets  (copies the DLL for .NET Framework projects)
"""
import argparse
import pathlib
import zipfile

HERE = pathlib.Path(__file__).resolve().parent

CONTENT_TYPES = """<?xml version="1.0" encoding="utf-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />
  <Default Extension="nuspec" ContentType="application/octet" />
  <Default Extension="dll" ContentType="application/octet" />
  <Default Extension="so" ContentType="application/octet" />
  <Default Extension="xml" ContentType="application/octet" />
  <Default Extension="targets" ContentType="application/octet" />
  <Default Extension="txt" ContentType="application/octet" />
</Types>
"""

RELS = """<?xml version="1.0" encoding="utf-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/Orvel.nuspec" Id="R0" />
</Relationships>
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--version", required=True)
    ap.add_argument("--assembly", required=True, type=pathlib.Path)
    ap.add_argument("--linux-x64", required=True, type=pathlib.Path)
    ap.add_argument("--win-x86", required=True, type=pathlib.Path)
    ap.add_argument("--license", type=pathlib.Path)
    ap.add_argument("-o", "--out", required=True, type=pathlib.Path)
    a = ap.parse_args()
    # The package's manifest, Orvel.nuspec inside the package.
    nuspec = (HERE / "package-manifest.xml").read_text().replace("@VERSION@", a.version)
    files = {
        "lib/net45/Orvel.Net.dll": a.assembly,
        "lib/net45/Orvel.Net.xml": a.assembly.with_suffix(".xml"),
        "runtimes/linux-x64/native/liborvel.so": a.linux_x64.resolve(),
        "runtimes/win-x86/native/Orvel.dll": a.win_x86,
        "build/net45/Orvel.targets": HERE / "Orvel.targets",
    }
    if a.license:
        files["LICENSE.txt"] = a.license
    a.out.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(a.out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", RELS)
        z.writestr("Orvel.nuspec", nuspec)
        for name, path in files.items():
            z.write(path, name)


if __name__ == "__main__":
    main()
