// Channels and the coordinate fit through the binding: random channels written
// and read back as given, the same bytes as the library's serializer writes
// (through the tool's JSON form), and real coordinates back within the fit's step.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using NUnit.Framework;

namespace Orvel.Tests
{
    [TestFixture]
    public class ChannelTests
    {
        // Time on some strokes, tilt on others, a float channel on all.
        internal static Page WithChannels(Page page, Random rng)
        {
            int strokes = page.StrokeCount;
            Func<Func<int, bool>, long[]> offsets = has =>
            {
                var o = new long[strokes + 1];
                for (int i = 0; i < strokes; i++) o[i + 1] = o[i] + (has(i) ? page.Stroke(i).PointCount : 0);
                return o;
            };
            long[] time = offsets(i => i % 2 == 0), tilt = offsets(i => i % 3 != 1), all = offsets(i => true);
            page.Channels = new List<PageChannel>
            {
                new PageChannel
                {
                    Name = "T", Units = "s", Kind = ChannelKind.Int32, Scale = 0.001, Offsets = time,
                    IntValues = Enumerable.Range(0, (int)time[strokes]).Select(k => 8 * k).ToArray(),
                    Origins = Enumerable.Range(0, strokes).Select(i => i % 2 == 0 ? 1700000000000L + i : 0L).ToArray(),
                },
                new PageChannel
                {
                    Name = "OTx", Units = "deg", Kind = ChannelKind.Int32, Scale = 0.1, Offsets = tilt,
                    IntValues = Enumerable.Range(0, (int)tilt[strokes]).Select(_ => rng.Next(-900, 900)).ToArray(),
                    Origins = new long[strokes],
                },
                new PageChannel
                {
                    Name = "Wé", Units = "mm", Kind = ChannelKind.Float32, Scale = 1, Offsets = all,
                    FloatValues = Enumerable.Range(0, (int)all[strokes]).Select(_ => (float)rng.NextDouble()).ToArray(),
                    Origins = new long[strokes],
                },
            };
            return page;
        }

        [Test]
        public void ChannelsReadBackAsWritten()
        {
            var rng = new Random(31);
            using (var writer = new OrvelPageWriter())
            using (var reader = new OrvelPageReader())
            {
                for (int round = 0; round < 100; round++)
                {
                    Page page = WithChannels(WriteTests.RandomPage(rng), rng);
                    WrittenDocument doc = writer.Write(page);
                    Page back = reader.Read(doc.Document);
                    CollectionAssert.AreEqual(page.Points, back.Points);
                    var written = page.Channels.Where(c => c.Offsets[page.StrokeCount] > 0).ToList();
                    Assert.AreEqual(written.Count, back.Channels.Count, "round " + round);
                    foreach (PageChannel c in written)
                    {
                        PageChannel b = back.Channel(c.Name);
                        Assert.IsNotNull(b, c.Name);
                        Assert.AreEqual(c.Units, b.Units);
                        Assert.AreEqual(c.Kind, b.Kind);
                        Assert.AreEqual(c.Scale, b.Scale);
                        CollectionAssert.AreEqual(c.Offsets, b.Offsets, c.Name);
                        CollectionAssert.AreEqual(c.Origins, b.Origins, c.Name);
                        if (c.Kind == ChannelKind.Int32)
                            CollectionAssert.AreEqual(c.IntValues, b.IntValues, c.Name);
                        else
                            CollectionAssert.AreEqual(c.FloatValues, b.FloatValues, c.Name);
                    }
                    CollectionAssert.AreEqual(doc.Document, writer.Write(back).Document, "round " + round);
                    if (page.StrokeCount > 0)
                    {
                        double[] t = back.Stroke(0).ChannelValues("T");
                        Assert.IsNotNull(t);
                        Assert.AreEqual((1700000000000L + 8) * 0.001, t.Length > 1 ? t[1] : t[0] + 0.008, 1e-6);
                    }
                }
            }
        }

        [Test]
        public void ChannelBytesAreTheSerializers()
        {
            string tool = Environment.GetEnvironmentVariable("ORVEL_TOOL");
            if (string.IsNullOrEmpty(tool)) Assert.Fail("ORVEL_TOOL is not set (make test-dotnet sets it)");
            string dir = Path.Combine(Path.GetTempPath(), "orvel-dotnet-ch-" + System.Diagnostics.Process.GetCurrentProcess().Id);
            Directory.CreateDirectory(dir);
            try
            {
                var rng = new Random(9);
                using (var writer = new OrvelPageWriter())
                {
                    for (int round = 0; round < 10; round++)
                    {
                        byte[] doc = writer.Write(WithChannels(WriteTests.RandomPage(rng), rng)).Document;
                        string a = Path.Combine(dir, "a.orvel"), json = Path.Combine(dir, "a.json"), b = Path.Combine(dir, "b.orvel");
                        File.WriteAllBytes(a, doc);
                        WriteTests.Run(tool, "to-json \"" + a + "\" -o \"" + json + "\"");
                        WriteTests.Run(tool, "from-json \"" + json + "\" -o \"" + b + "\"");
                        CollectionAssert.AreEqual(doc, File.ReadAllBytes(b), "round " + round);
                    }
                }
            }
            finally
            {
                Directory.Delete(dir, true);
            }
        }

        [Test]
        public void RefusedChannelsNameTheChannel()
        {
            var rng = new Random(4);
            Page page = WithChannels(WriteTests.RandomPage(rng), rng);
            while (page.StrokeCount == 0) page = WithChannels(WriteTests.RandomPage(rng), rng);
            page.Channels[1].Scale = -1;
            using (var writer = new OrvelPageWriter())
            {
                var e = Assert.Throws<OrvelException>(() => writer.Write(page));
                Assert.AreEqual(OrvelErrorKind.BadArgument, e.Kind);
                StringAssert.Contains("channel 1", e.Message);
            }
        }

        // Real coordinates of every range come back within half the fit's step, through the
        // body's transform the fitted write records.
        [Test]
        public void FittedPointsComeBackWithinHalfTheStep()
        {
            var rng = new Random(17);
            var ranges = new[] { Tuple.Create(0.0, 1.0), Tuple.Create(0.0, 20000.0), Tuple.Create(-5000.0, 5000.0),
                                 Tuple.Create(1e6, 1e6 + 3.5), Tuple.Create(-3.5e9, 3.5e9) };
            using (var writer = new OrvelPageWriter())
            using (var reader = new OrvelPageReader())
            {
                foreach (var r in ranges)
                {
                    var page = Page.Create();
                    int n = 50;
                    var xy = Enumerable.Range(0, 2 * n).Select(_ => r.Item1 + rng.NextDouble() * (r.Item2 - r.Item1)).ToArray();
                    page.Pressure = Enumerable.Repeat(0.5f, n).ToArray();
                    page.Offsets = new long[] { 0, n };
                    page.PressureOffsets = new long[] { 0, n };
                    page.VerbOffsets = new long[] { 0, 0 };
                    page.Tags = new byte[] { 84 };
                    page.StrokeContainer = new[] { 0 };
                    page.AttributeFlags = new byte[1];
                    page.AttributeInt = new int[1];
                    page.AttributeFraction = new float[1];
                    page.StrokeTransform = new[] { -1 };
                    OrvelFit fit;
                    WrittenDocument doc = writer.WriteFitted(page, xy, out fit);
                    Assert.AreEqual(fit.Step * 16, fit.Scale, "range " + r);
                    OrvelFit alone = OrvelFit.Of(xy);
                    Assert.AreEqual(alone.Exponent, fit.Exponent);
                    Page back = reader.Read(doc.Document);
                    double[] m = back.Stroke(0).Transform;
                    Assert.IsNotNull(m, "the map is the body's transform");
                    for (int k = 0; k < n; k++)
                    {
                        double x = m[0] * back.Points[2 * k] + m[1] * back.Points[2 * k + 1] + m[2];
                        double y = m[3] * back.Points[2 * k] + m[4] * back.Points[2 * k + 1] + m[5];
                        Assert.That(Math.Abs(x - xy[2 * k]), Is.LessThanOrEqualTo(fit.Step / 2), "x, range " + r);
                        Assert.That(Math.Abs(y - xy[2 * k + 1]), Is.LessThanOrEqualTo(fit.Step / 2), "y, range " + r);
                    }
                }
                Assert.Throws<OrvelException>(() => OrvelFit.Of(new[] { 0.0, double.NaN }));
            }
        }
    }
}
