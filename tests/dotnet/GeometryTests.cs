// Geometry through the binding: boxes as the points give them, simplification
// keeping the ends within its tolerance, channels carried, erasing and hit tests.
using System;
using System.Linq;
using NUnit.Framework;

namespace Orvel.Tests
{
    [TestFixture]
    public class GeometryTests
    {
        private static Page Sample(int seed)
        {
            var rng = new Random(seed);
            Page p = WriteTests.RandomPage(rng);
            while (p.StrokeCount < 3) p = WriteTests.RandomPage(rng);
            // Read back, so that each stroke's transform is resolved as a reader gives it.
            using (var writer = new OrvelPageWriter())
            using (var reader = new OrvelPageReader())
                p = reader.Read(writer.Write(p).Document);
            return ChannelTests.WithChannels(p, rng);
        }

        [Test]
        public void BoxesHoldEveryPointAndTouchTheExtremes()
        {
            Page page = Sample(1);
            using (var g = new OrvelGeometry())
            {
                GeometryBox all;
                GeometryBox[] boxes = g.Bounds(page, out all);
                Assert.AreEqual(page.StrokeCount, boxes.Length);
                foreach (Stroke s in page)
                {
                    var xs = s.Points.Where((v, k) => k % 2 == 0).ToArray();
                    var ys = s.Points.Where((v, k) => k % 2 == 1).ToArray();
                    GeometryBox b = boxes[s.Index];
                    Assert.AreEqual(xs.Min(), b.MinX);
                    Assert.AreEqual(xs.Max(), b.MaxX);
                    Assert.AreEqual(ys.Min(), b.MinY);
                    Assert.AreEqual(ys.Max(), b.MaxY);
                }
                Assert.AreEqual(boxes.Min(b => b.MinX), all.MinX);
                Assert.AreEqual(boxes.Max(b => b.MaxY), all.MaxY);
            }
        }

        [Test]
        public void SimplifyKeepsTheEndsAndTheChannels()
        {
            Page page = Sample(2);
            using (var g = new OrvelGeometry())
            {
                GeometryResult r = g.Simplify(page, 8);
                Assert.AreEqual(page.StrokeCount, r.Page.StrokeCount);
                Assert.That(r.Page.Points.Length, Is.LessThanOrEqualTo(page.Points.Length));
                foreach (Stroke s in r.Page)
                {
                    Stroke from = page.Stroke((int)r.SourceStroke[s.Index]);
                    Assert.AreEqual(from.Points.First(), s.Points.First());
                    Assert.AreEqual(from.Points.Last(), s.Points.Last());
                }
                PageChannel t = r.Page.Channel("T");
                Assert.IsNotNull(t, "the time channel is carried");
                for (int i = 0; i < r.Page.StrokeCount; i++)
                    Assert.AreEqual(page.Channel("T").Covers((int)r.SourceStroke[i]) ? r.Page.Stroke(i).PointCount : 0,
                                    t.Offsets[i + 1] - t.Offsets[i]);
                // Tolerance 0 keeps every point of these strokes (no three on a line).
                Assert.That(g.Smooth(page, 0).Page.Points, Is.EqualTo(page.Points));
            }
        }

        [Test]
        public void EraseAndHitTests()
        {
            Page page = Sample(3);
            using (var g = new OrvelGeometry())
            {
                GeometryBox all;
                g.Bounds(page, out all);
                var whole = new GeometryBox { MinX = all.MinX - 1, MinY = all.MinY - 1, MaxX = all.MaxX + 1, MaxY = all.MaxY + 1 };
                CollectionAssert.AreEqual(Enumerable.Range(0, page.StrokeCount).Select(i => (long)i), g.HitRect(page, whole));
                var lasso = new[] { whole.MinX, whole.MinY, whole.MaxX, whole.MinY, whole.MaxX, whole.MaxY, whole.MinX, whole.MaxY };
                Assert.AreEqual(page.StrokeCount, g.HitLasso(page, lasso, true).Length);
                double x = page.Points[0], y = page.Points[1];
                CollectionAssert.Contains(g.HitPoint(page, x, y, 0.5), 0L);
                // An eraser over the whole page leaves nothing; a dab far away leaves every stroke.
                double cx = (all.MinX + all.MaxX) / 2, cy = (all.MinY + all.MaxY) / 2;
                double radius = Math.Max(all.MaxX - all.MinX, all.MaxY - all.MinY) + 10;
                Assert.AreEqual(0, g.Erase(page, new[] { cx, cy }, radius).Page.StrokeCount);
                GeometryResult far = g.Erase(page, new[] { all.MaxX + 1000, all.MaxY + 1000 }, 1);
                Assert.AreEqual(page.StrokeCount, far.Page.StrokeCount);
                CollectionAssert.AreEqual(page.Points, far.Page.Points);
                var e = Assert.Throws<OrvelException>(() => g.Simplify(page, -1));
                Assert.AreEqual(OrvelErrorKind.BadArgument, e.Kind);
            }
        }
    }
}
