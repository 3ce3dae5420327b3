using System.Reflection;
using System.Runtime.CompilerServices;

[assembly: AssemblyTitle("Orvel.Net")]
[assembly: AssemblyDescription("Orvel ink documents for .NET: the bulk page reader and writer of the native library")]
[assembly: AssemblyProduct("Orvel")]
[assembly: AssemblyCopyright("Licensed under the Apache License 2.0")]
[assembly: AssemblyVersion("1.0.0.0")]
[assembly: AssemblyFileVersion("1.0.0.0")]
[assembly: InternalsVisibleTo("Orvel.Tests")]
[assembly: InternalsVisibleTo("Orvel.Bench")]
