// The binding's writing: random pages written, read back the same, and the same
// bytes as the library's serializer gives for them (through the tool's JSON form).
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using NUnit.Framework;

namespace Orvel.Tests
{
    [TestFixture]
    public class WriteTests
    {
        private static readonly int[] PlainTags = Enumerable.Range(10, 38).Concat(Enumerable.Range(57, 5))
                                                      .Concat(new[] { 71 }).Concat(Enumerable.Range(86, 10)).ToArray();

        // A page the writer takes: containers numbered in the order they open, strokes in
        // container order, outlines never in the body, values on the format's steps.
        public static Page RandomPage(Random rng)
        {
            var page = Page.Create();
            int containers = 1 + rng.Next(5);
            var tag = new List<int> { 85 };
            var parent = new List<int> { -1 };
            var transform = new List<int> { -1 };
            var flags = new List<byte> { 0 };
            var attrInt = new List<int> { 0 };
            var attrFraction = new List<float> { 0 };
            var own = new List<float>();
            for (int c = 1; c < containers; c++)
            {
                tag.Add(PlainTags[rng.Next(PlainTags.Length)]);
                // The writer opens containers in their order, so a parent is one still open:
                // the container before or one around it.
                int open = c - 1;
                for (int up = rng.Next(3); up > 0 && open > 0; up--) open = parent[open];
                parent.Add(open);
                if (rng.Next(3) == 0)
                {
                    transform.Add(own.Count / 6);
                    for (int k = 0; k < 6; k++) own.Add((float)Math.Round(rng.NextDouble() * 8 - 4, 3));
                }
                else
                    transform.Add(-1);
                // Something of its own, since an empty container is not written (by the
                // serializer either) and would not read back.
                byte f = (byte)(transform[c] < 0 ? 1 + rng.Next(3) : rng.Next(4));
                flags.Add(f);
                attrInt.Add((f & 1) != 0 ? rng.Next(0x1000000) : 0);
                attrFraction.Add((f & 2) != 0 ? rng.Next(65536) / 256f : 0);
            }
            var points = new List<float>();
            var pressure = new List<float>();
            var verbs = new List<byte>();
            var offsets = new List<long> { 0 };
            var pOffsets = new List<long> { 0 };
            var vOffsets = new List<long> { 0 };
            var tags = new List<byte>();
            var strokeContainer = new List<int>();
            int strokes = rng.Next(12);
            var owners = Enumerable.Range(0, strokes).Select(_ => rng.Next(containers)).OrderBy(c => c).ToList();
            foreach (int c in owners)
            {
                int kind = rng.Next(c == 0 ? 2 : 3);  // no outline at the top level
                int n = 1 + rng.Next(kind == 0 ? 300 : 20);
                for (int k = 0; k < 2 * n; k++) points.Add(rng.Next(65536) / 16f);
                if (kind == 0)
                {
                    for (int k = 0; k < n; k++) pressure.Add(rng.Next(256) / 256f);
                    tags.Add(84);
                }
                else if (kind == 1)
                    tags.Add((byte)(rng.Next(2) == 0 ? 50 : 67));
                else
                {
                    int m = 1 + rng.Next(2 * n);
                    for (int k = 0; k < m; k++) verbs.Add((byte)rng.Next(256));
                    tags.Add(83);
                }
                offsets.Add(points.Count / 2);
                pOffsets.Add(pressure.Count);
                vOffsets.Add(verbs.Count);
                strokeContainer.Add(c);
            }
            page.Points = points.ToArray();
            page.Pressure = pressure.ToArray();
            page.Verbs = verbs.ToArray();
            page.Offsets = offsets.ToArray();
            page.PressureOffsets = pOffsets.ToArray();
            page.VerbOffsets = vOffsets.ToArray();
            page.Tags = tags.ToArray();
            page.StrokeContainer = strokeContainer.ToArray();
            page.AttributeFlags = new byte[strokes];
            page.AttributeInt = new int[strokes];
            page.AttributeFraction = new float[strokes];
            page.StrokeTransform = Enumerable.Repeat(-1, strokes).ToArray();  // the writer does not read it
            page.ContainerTag = tag.ToArray();
            page.ContainerParent = parent.ToArray();
            page.ContainerTransform = transform.ToArray();
            page.ContainerAttributeFlags = flags.ToArray();
            page.ContainerAttributeInt = attrInt.ToArray();
            page.ContainerAttributeFraction = attrFraction.ToArray();
            page.TransformOwn = own.ToArray();
            return page;
        }

        [Test]
        public void RandomPagesReadBackAsWritten()
        {
            var rng = new Random(20270104);
            using (var writer = new OrvelPageWriter())
            using (var reader = new OrvelPageReader())
            {
                for (int round = 0; round < 300; round++)
                {
                    Page page = RandomPage(rng);
                    WrittenDocument doc = writer.Write(page);
                    Page back = reader.Read(doc.Document, doc.Images, doc.Texts);
                    string at = "round " + round;
                    CollectionAssert.AreEqual(page.Points, back.Points, at);
                    CollectionAssert.AreEqual(page.Pressure, back.Pressure, at);
                    CollectionAssert.AreEqual(page.Verbs, back.Verbs, at);
                    CollectionAssert.AreEqual(page.Offsets, back.Offsets, at);
                    CollectionAssert.AreEqual(page.PressureOffsets, back.PressureOffsets, at);
                    CollectionAssert.AreEqual(page.VerbOffsets, back.VerbOffsets, at);
                    CollectionAssert.AreEqual(page.Tags, back.Tags, at);
                    CollectionAssert.AreEqual(page.StrokeContainer, back.StrokeContainer, at);
                    CollectionAssert.AreEqual(page.ContainerTag, back.ContainerTag, at);
                    CollectionAssert.AreEqual(page.ContainerParent, back.ContainerParent, at);
                    CollectionAssert.AreEqual(page.ContainerAttributeFlags, back.ContainerAttributeFlags, at);
                    CollectionAssert.AreEqual(page.TransformOwn, back.TransformOwn, at);
                    // And written again, the same bytes.
                    CollectionAssert.AreEqual(doc.Document, writer.Write(back).Document, at);
                }
            }
        }

        // The library's serializer, reached through the tool (to-json, then from-json),
        // writes the same bytes as the binding's writer for the same page.
        [Test]
        public void TheBytesAreTheSerializers()
        {
            string tool = Environment.GetEnvironmentVariable("ORVEL_TOOL");
            if (string.IsNullOrEmpty(tool)) Assert.Fail("ORVEL_TOOL is not set (make test-dotnet sets it)");
            string dir = Path.Combine(Path.GetTempPath(), "orvel-dotnet-" + Process.GetCurrentProcess().Id);
            Directory.CreateDirectory(dir);
            try
            {
                var rng = new Random(7);
                using (var writer = new OrvelPageWriter())
                {
                    for (int round = 0; round < 25; round++)
                    {
                        WrittenDocument doc = writer.Write(RandomPage(rng));
                        string a = Path.Combine(dir, "a.orvel"), json = Path.Combine(dir, "a.json"), b = Path.Combine(dir, "b.orvel");
                        File.WriteAllBytes(a, doc.Document);
                        Run(tool, "to-json \"" + a + "\" -o \"" + json + "\"");
                        Run(tool, "from-json \"" + json + "\" -o \"" + b + "\"");
                        CollectionAssert.AreEqual(doc.Document, File.ReadAllBytes(b), "round " + round);
                    }
                }
            }
            finally
            {
                Directory.Delete(dir, true);
            }
        }

        internal static void Run(string tool, string arguments)
        {
            var start = new ProcessStartInfo(tool, arguments) { UseShellExecute = false, RedirectStandardError = true };
            using (var p = Process.Start(start))
            {
                string err = p.StandardError.ReadToEnd();
                p.WaitForExit();
                Assert.AreEqual(0, p.ExitCode, tool + " " + arguments + ": " + err);
            }
        }

        [Test]
        public void AStreamGetsTheSameBytes()
        {
            var rng = new Random(5);
            using (var writer = new OrvelPageWriter())
            {
                for (int round = 0; round < 20; round++)
                {
                    Page page = RandomPage(rng);
                    var stream = new MemoryStream();
                    long n = writer.Write(page, stream);
                    byte[] expected = writer.Write(page).Document;
                    Assert.AreEqual(expected.Length, n);
                    CollectionAssert.AreEqual(expected, stream.ToArray(), "round " + round);
                }
                // Larger than the writer's buffer: a document of several chunks.
                var big = Page.Create();
                big.Points = Enumerable.Range(0, 2 * 100000).Select(i => (i % 65536) / 16f).ToArray();
                big.Pressure = Enumerable.Range(0, 100000).Select(i => (i % 256) / 256f).ToArray();
                big.Offsets = new long[] { 0, 100000 };
                big.PressureOffsets = new long[] { 0, 100000 };
                big.VerbOffsets = new long[] { 0, 0 };
                big.Tags = new byte[] { 84 };
                big.StrokeContainer = new[] { 0 };
                big.AttributeFlags = new byte[1];
                big.AttributeInt = new int[1];
                big.AttributeFraction = new float[1];
                big.StrokeTransform = new[] { -1 };
                var s = new MemoryStream();
                writer.Write(big, s);
                Assert.That(s.Length, Is.GreaterThan(3 * 65536));
                CollectionAssert.AreEqual(writer.Write(big).Document, s.ToArray());
            }
        }

        [Test]
        public void APageTheWriterCannotWriteIsRefusedWithTheReason()
        {
            var page = Page.Create();
            page.Points = new float[] { 1, 2 };
            page.Offsets = new long[] { 0, 1 };
            page.PressureOffsets = new long[] { 0, 0 };
            page.VerbOffsets = new long[] { 0, 1 };
            page.Verbs = new byte[] { 1 };
            page.Tags = new byte[] { 83 };  // an outline at the top level
            page.StrokeContainer = new[] { 0 };
            page.AttributeFlags = new byte[1];
            page.AttributeInt = new int[1];
            page.AttributeFraction = new float[1];
            page.StrokeTransform = new int[1];
            using (var writer = new OrvelPageWriter())
            {
                var e = Assert.Throws<OrvelException>(() => writer.Write(page));
                Assert.AreEqual(OrvelErrorKind.BadArgument, e.Kind);
                Assert.That(e.Message, Is.Not.Empty);
                page.Offsets = new long[] { 0 };  // too short for one stroke: refused before the native call
                e = Assert.Throws<OrvelException>(() => writer.Write(page));
                StringAssert.Contains("Offsets", e.Message);
                // The writer is still good.
                Assert.That(writer.Write(Page.Create()).Document.Length, Is.GreaterThan(0));
            }
        }
    }
}
