// The binding's reading: the same strokes as the tool's JSON form, and every
// damaged document an OrvelException with the library's message and offset.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using NUnit.Framework;

namespace Orvel.Tests
{
    [TestFixture]
    public class ReadTests
    {
        internal static string Fixtures
        {
            get
            {
                string dir = Environment.GetEnvironmentVariable("ORVEL_DOTNET_FIXTURES");
                if (string.IsNullOrEmpty(dir)) Assert.Fail("ORVEL_DOTNET_FIXTURES is not set (make test-dotnet sets it)");
                return dir;
            }
        }

        internal static Page ReadFile(OrvelPageReader reader, string path)
        {
            return reader.Read(File.ReadAllBytes(path), Pool(path + ".images"), Pool(path + ".texts"));
        }

        private static byte[] Pool(string path) { return File.Exists(path) ? File.ReadAllBytes(path) : null; }

        public static IEnumerable<string> Documents()
        {
            return Directory.GetFiles(Fixtures, "*.orvel").OrderBy(f => f, StringComparer.Ordinal);
        }

        [Test, TestCaseSource("Documents")]
        public void StrokesAreTheJsonForms(string path)
        {
            string[] expected = File.ReadAllLines(Path.ChangeExtension(path, ".strokes"))
                                    .Where(l => l.Length > 0).ToArray();
            using (var reader = new OrvelPageReader())
            {
                Page page = ReadFile(reader, path);
                string[] strokes = expected.Where(l => !l.StartsWith("channel ", StringComparison.Ordinal)).ToArray();
                Assert.AreEqual(strokes.Length, page.StrokeCount, "strokes");
                var got = new List<string>();
                foreach (Stroke s in page)
                {
                    got.Add(Describe(s));
                    got.AddRange(page.Channels.Where(c => c.Covers(s.Index)).Select(c => DescribeChannel(c, s.Index))
                                     .OrderBy(l => l, StringComparer.Ordinal));
                }
                CollectionAssert.AreEqual(expected, got);
            }
        }

        // The stroke in the fixture's words: floats as the JSON form's shortest text read back.
        private static string Describe(Stroke s)
        {
            var parts = new List<string> { s.Tag.ToString(CultureInfo.InvariantCulture), "points" };
            parts.AddRange(s.Points.Select(Repr));
            parts.Add("pressure");
            parts.AddRange(s.Pressure.Select(Repr));
            parts.Add("verbs");
            parts.AddRange(s.Verbs.Select(v => v.ToString(CultureInfo.InvariantCulture)));
            return string.Join(" ", parts);
        }

        // A channel of a stroke in the fixture's words (make_fixtures.py's channel lines).
        private static string DescribeChannel(PageChannel c, int stroke)
        {
            int start = (int)c.Offsets[stroke], n = (int)(c.Offsets[stroke + 1] - start);
            var parts = new List<string> { "channel", c.Name, c.Kind == ChannelKind.Int32 ? "int32" : "float32",
                                           c.Units.Length == 0 ? "-" : c.Units, ((double)c.Scale).ToString("R", CultureInfo.InvariantCulture),
                                           c.Origins[stroke].ToString(CultureInfo.InvariantCulture) };
            if (!parts[4].Contains(".") && !parts[4].Contains("E")) parts[4] += ".0";
            for (int k = 0; k < n; k++)
                parts.Add(c.Kind == ChannelKind.Int32 ? c.IntValues[start + k].ToString(CultureInfo.InvariantCulture)
                                                      : Repr(c.FloatValues[start + k]));
            return string.Join(" ", parts);
        }

        // Python's repr of the float's value as a double, which the fixture holds: the
        // shortest text that reads back, with ".0" on whole numbers.
        private static string Repr(float f)
        {
            string r = ((double)f).ToString("R", CultureInfo.InvariantCulture);
            if (r.IndexOfAny(new[] { '.', 'E', 'e' }) < 0) r += ".0";
            return r;
        }

        [Test]
        public void AReaderIsReusedAcrossDocumentsAndPagesOutliveIt()
        {
            string[] docs = Documents().ToArray();
            Assert.That(docs.Length, Is.GreaterThan(1));
            var pages = new List<Page>();
            using (var reader = new OrvelPageReader())
            {
                foreach (string d in docs) pages.Add(ReadFile(reader, d));
                foreach (string d in docs) ReadFile(reader, d);
            }
            using (var fresh = new OrvelPageReader())
            {
                for (int i = 0; i < docs.Length; i++)
                    CollectionAssert.AreEqual(ReadFile(fresh, docs[i]).Points, pages[i].Points, docs[i]);
            }
        }

        // Every truncation and a flipped byte at every offset: a page or an OrvelException
        // with a message and an offset inside the document, never a crash.
        [Test]
        public void DamagedDocumentsRaiseOrvelExceptionWithMessageAndOffset()
        {
            string path = Documents().First(d => d.EndsWith("sample.orvel", StringComparison.Ordinal));
            byte[] doc = File.ReadAllBytes(path);
            byte[] images = Pool(path + ".images"), texts = Pool(path + ".texts");
            int failures = 0;
            using (var reader = new OrvelPageReader())
            {
                for (int n = 0; n < doc.Length; n++)
                {
                    var cut = new byte[n];
                    Array.Copy(doc, cut, n);
                    failures += Damaged(reader, cut, images, texts) ? 1 : 0;
                }
                Assert.AreEqual(doc.Length, failures, "every truncation is damaged");
                for (int i = 0; i < doc.Length; i++)
                {
                    var bad = (byte[])doc.Clone();
                    bad[i] ^= 0xA5;
                    Damaged(reader, bad, images, texts);
                }
                // The reader is still good after all that.
                Assert.AreEqual(6, reader.Read(doc, images, texts).StrokeCount);
            }
        }

        private static bool Damaged(OrvelPageReader reader, byte[] doc, byte[] images, byte[] texts)
        {
            try
            {
                reader.Read(doc, images, texts);
                return false;
            }
            catch (OrvelException e)
            {
                Assert.AreEqual(OrvelErrorKind.Damaged, e.Kind);
                Assert.That(e.Message, Is.Not.Empty);
                Assert.That(e.Offset, Is.InRange(-1L, (long)Math.Max(doc.Length, images.Length) + 1));
                return true;
            }
        }

        // Damaged forms of the sample, with what `orvel check` says of each (make_fixtures.py):
        // the same message and the same byte.
        [Test]
        public void MessageAndOffsetAreTheTools()
        {
            string[] cases = File.ReadAllLines(Path.Combine(Fixtures, "damaged.txt")).Where(l => l.Length > 0).ToArray();
            Assert.That(cases.Length, Is.GreaterThan(10));
            using (var reader = new OrvelPageReader())
            {
                for (int k = 0; k < cases.Length; k++)
                {
                    string[] f = cases[k].Split(new[] { '\t' }, 3);
                    string at = "damaged.txt line " + (k + 1);
                    byte[] doc = Enumerable.Range(0, f[0].Length / 2)
                                     .Select(i => Convert.ToByte(f[0].Substring(2 * i, 2), 16)).ToArray();
                    var e = Assert.Throws<OrvelException>(() => reader.Read(doc), at);
                    // The tool adds the name of a pool that is missing ("(the image pool X is
                    // missing)"), which a read of bytes cannot know.
                    StringAssert.StartsWith(e.Message, f[2], at);
                    Assert.That(f[2].Length == e.Message.Length || f[2].Substring(e.Message.Length).Contains("missing"), at);
                    // The tool places a damaged record at its tag byte; the bulk reader (as its
                    // header says) at or after it, where the read stopped inside the record.
                    long tool = long.Parse(f[1], CultureInfo.InvariantCulture);
                    Assert.That(e.Offset, Is.InRange(tool, tool + 8), at);
                    if (f[2].Contains("missing")) Assert.AreEqual(tool, e.Offset, at);
                }
            }
        }

        [Test]
        public void ReadIntoReusesArraysOfTheRightLengthAndKeepsThePageOnAnError()
        {
            string[] docs = Documents().ToArray();
            using (var reader = new OrvelPageReader())
            {
                Page page = ReadFile(reader, docs[0]);
                float[] points = page.Points;
                byte[] doc = File.ReadAllBytes(docs[0]);
                reader.ReadInto(page, doc, Pool(docs[0] + ".images"), Pool(docs[0] + ".texts"));
                Assert.AreSame(points, page.Points, "same length: the array is reused");
                Page other = ReadFile(reader, docs[1]);
                reader.ReadInto(page, File.ReadAllBytes(docs[1]), Pool(docs[1] + ".images"), Pool(docs[1] + ".texts"));
                CollectionAssert.AreEqual(other.Points, page.Points);
                CollectionAssert.AreEqual(other.Tags, page.Tags);
                float[] kept = page.Points;
                Assert.Throws<OrvelException>(() => reader.ReadInto(page, new byte[] { 0, 9, 1 }));
                Assert.AreSame(kept, page.Points, "a failed read leaves the page as it was");
            }
        }

        [Test]
        public void ATextPoolOfOddLengthIsDamaged()
        {
            using (var reader = new OrvelPageReader())
            {
                var e = Assert.Throws<OrvelException>(() => reader.Read(new byte[] { 0, 0 }, null, new byte[3]));
                Assert.AreEqual(OrvelErrorKind.Damaged, e.Kind);
                StringAssert.Contains("odd", e.Message);
            }
        }

        [Test]
        public void ADisposedReaderRefusesToRead()
        {
            var reader = new OrvelPageReader();
            reader.Dispose();
            reader.Dispose();
            Assert.Throws<ObjectDisposedException>(() => reader.Read(new byte[] { 0, 0 }));
        }
    }
}
