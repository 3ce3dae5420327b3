// The incremental reader through the binding: any split of a document gives the
// strokes the whole-buffer read gives, a document cut short is damaged where it
// stopped, and a stream of documents gives each one's strokes in turn.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using NUnit.Framework;

namespace Orvel.Tests
{
    [TestFixture]
    public class IncrementalTests
    {
        private static List<StrokeBatch> ReadInPieces(byte[] doc, int piece, byte[] images, byte[] texts)
        {
            var batches = new List<StrokeBatch>();
            using (var r = new OrvelIncrementalReader(images, texts))
            {
                int at = 0;
                while (true)
                {
                    StrokeBatch b;
                    IncrementalState s = r.Read(out b);
                    batches.Add(b);
                    if (s != IncrementalState.NeedInput) break;
                    Assert.That(r.Needed, Is.GreaterThan(0));
                    if (at == doc.Length)
                    {
                        r.Finish();
                        continue;
                    }
                    int n = Math.Min(piece, doc.Length - at);
                    r.Feed(doc, at, n);
                    at += n;
                }
            }
            return batches;
        }

        [Test]
        public void EverySplitGivesTheStrokesOfTheWholeRead()
        {
            foreach (string path in ReadTests.Documents())
            {
                byte[] doc = File.ReadAllBytes(path);
                byte[] images = File.Exists(path + ".images") ? File.ReadAllBytes(path + ".images") : null;
                byte[] texts = File.Exists(path + ".texts") ? File.ReadAllBytes(path + ".texts") : null;
                Page whole;
                using (var reader = new OrvelPageReader()) whole = reader.Read(doc, images, texts);
                foreach (int piece in new[] { 1, 7, 64, 4096 })
                {
                    List<StrokeBatch> batches = ReadInPieces(doc, piece, images, texts);
                    string at = Path.GetFileName(path) + " in pieces of " + piece;
                    CollectionAssert.AreEqual(whole.Points, batches.SelectMany(b => b.Points).ToArray(), at);
                    CollectionAssert.AreEqual(whole.Pressure, batches.SelectMany(b => b.Pressure).ToArray(), at);
                    CollectionAssert.AreEqual(whole.Tags, batches.SelectMany(b => b.Tags).ToArray(), at);
                    long next = 0;
                    foreach (StrokeBatch b in batches)
                    {
                        Assert.AreEqual(next, b.FirstStroke, at);
                        next += b.StrokeCount;
                    }
                }
            }
        }

        [Test]
        public void ADocumentCutShortIsDamagedWhereItStopped()
        {
            string path = ReadTests.Documents().First(d => d.EndsWith("inkml-simple.orvel", StringComparison.Ordinal));
            byte[] doc = File.ReadAllBytes(path);
            for (int n = 2; n < doc.Length; n += 5)
            {
                using (var r = new OrvelIncrementalReader())
                {
                    r.Feed(doc, 0, n);
                    StrokeBatch b;
                    Assert.AreEqual(IncrementalState.NeedInput, r.Read(out b), "cut at " + n);
                    r.Finish();
                    var e = Assert.Throws<OrvelException>(() => r.Read(out b), "cut at " + n);
                    Assert.AreEqual(OrvelErrorKind.Damaged, e.Kind);
                    Assert.That(e.Message, Is.Not.Empty);
                    Assert.That(e.Offset, Is.InRange(1L, (long)n));
                }
            }
        }

        [Test]
        public void AStreamOfDocumentsGivesEachOnesStrokes()
        {
            string stream = Path.Combine(ReadTests.Fixtures, "simple.orvels");
            string whole = ReadTests.Documents().First(d => d.EndsWith("inkml-simple.orvel", StringComparison.Ordinal));
            Page page;
            using (var reader = new OrvelPageReader()) page = reader.Read(File.ReadAllBytes(whole));
            using (var r = new OrvelIncrementalReader())
            using (var input = File.OpenRead(stream))
            {
                List<StrokeBatch> batches = r.ReadAll(input, 13).ToList();
                CollectionAssert.AreEqual(page.Points, batches.SelectMany(b => b.Points).ToArray());
                CollectionAssert.AreEqual(page.Tags, batches.SelectMany(b => b.Tags).ToArray());
            }
        }
    }
}
