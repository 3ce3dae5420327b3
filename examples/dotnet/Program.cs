// Reads an Orvel document with the .NET binding, prints its strokes, and
// writes the page back as a new document beside it.
//
//   mono orvel-example.exe DOC [OUT]
using System;
using System.IO;
using System.Linq;
using Orvel;

internal static class Program
{
    private static int Main(string[] args)
    {
        if (args.Length < 1)
        {
            Console.Error.WriteLine("usage: orvel-example DOC [OUT]");
            return 2;
        }
        string path = args[0];
        Func<string, byte[]> pool = p => File.Exists(p) ? File.ReadAllBytes(p) : null;
        try
        {
            using (var reader = new OrvelPageReader())
            {
                Page page = reader.Read(File.ReadAllBytes(path), pool(path + ".images"), pool(path + ".texts"));
                Console.WriteLine("{0}: {1} strokes, {2} points, {3} containers", path, page.StrokeCount,
                                  page.Points.Length / 2, page.ContainerCount);
                foreach (Stroke s in page)
                {
                    var xs = s.Points.Where((v, i) => i % 2 == 0).ToArray();
                    var ys = s.Points.Where((v, i) => i % 2 == 1).ToArray();
                    Console.WriteLine("  stroke {0}: {1} ({2}), {3} points from ({4}, {5}) to ({6}, {7}){8}", s.Index,
                                      s.Kind, s.Tag, s.PointCount, xs.Min(), ys.Min(), xs.Max(), ys.Max(),
                                      s.HasColor ? string.Format(", colour #{0:X6}", s.Color & 0xFFFFFF) : "");
                }
                if (args.Length > 1)
                {
                    using (var writer = new OrvelPageWriter())
                    {
                        WrittenDocument doc = writer.Write(page);
                        File.WriteAllBytes(args[1], doc.Document);
                        Console.WriteLine("wrote {0} ({1} bytes)", args[1], doc.Document.Length);
                    }
                }
            }
            return 0;
        }
        catch (OrvelException e)
        {
            Console.Error.WriteLine("{0}: {1} (byte {2}{3})", path, e.Message, e.Offset, e.InImagePool ? " of the image pool" : "");
            return 1;
        }
    }
}
