#!/usr/bin/env bash
# Builds the .NET binding with Mono's C# compiler (C# 6, so that the same
# sources build unchanged with the .NET SDK through dotnet/Orvel.csproj):
#
#   dotnet/build.sh OUT_DIR
#
# OUT_DIR/Orvel.Net.dll (with its XML documentation), the NUnit tests
# OUT_DIR/Orvel.Tests.dll and the example OUT_DIR/orvel-example.exe.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out=$1
mkdir -p "$out"
mcs -nologo -langversion:6 -warnaserror+ -target:library -doc:"$out/Orvel.Net.xml" \
    -out:"$out/Orvel.Net.dll" dotnet/src/*.cs
# shellcheck disable=SC2046
mcs -nologo -langversion:6 -warnaserror+ -target:library -r:"$out/Orvel.Net.dll" $(pkg-config --libs nunit) \
    -out:"$out/Orvel.Tests.dll" tests/dotnet/*.cs
mcs -nologo -langversion:6 -warnaserror+ -target:exe -r:"$out/Orvel.Net.dll" \
    -out:"$out/orvel-example.exe" examples/dotnet/*.cs
