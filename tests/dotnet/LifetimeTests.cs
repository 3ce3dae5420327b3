// Native readers and writers freed exactly once, by Dispose or by the finaliser:
// 10,000 of them leave the native heap where it was (glibc's mallinfo2).
using System;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;
using NUnit.Framework;

namespace Orvel.Tests
{
    [TestFixture]
    public class LifetimeTests
    {
        [StructLayout(LayoutKind.Sequential)]
        private struct MallInfo2
        {
            public UIntPtr Arena, Ordblks, Smblks, Hblks, Hblkhd, Usmblks, Fsmblks, Uordblks, Fordblks, Keepcost;
        }

        [DllImport("libc.so.6")]
        private static extern MallInfo2 mallinfo2();

        // Bytes the native heap has handed out and not had back.
        private static long NativeBytesInUse()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            MallInfo2 m = mallinfo2();
            return (long)m.Uordblks.ToUInt64() + (long)m.Hblkhd.ToUInt64();
        }

        private const int Cycles = 10000;
        // Far less than one cycle's native memory times the cycles (checked below).
        private const long Slack = 4L << 20;

        // A document without side pools.
        private static byte[] Sample()
        {
            using (var writer = new OrvelPageWriter())
                return writer.Write(WriteTests.RandomPage(new Random(11))).Document;
        }

        private static void Cycle(byte[] doc, bool dispose, Page page)
        {
            var reader = new OrvelPageReader();
            reader.Read(doc);
            var writer = new OrvelPageWriter();
            writer.Write(page);
            if (dispose)
            {
                reader.Dispose();
                writer.Dispose();
            }
        }

        [Test]
        public void DisposeAndTheFinaliserFreeEveryNativeHandle()
        {
            if (Environment.OSVersion.Platform != PlatformID.Unix) Assert.Ignore("mallinfo2 is glibc's");
            byte[] doc = Sample();
            Page page = WriteTests.RandomPage(new Random(3));
            foreach (bool dispose in new[] { true, false })
            {
                for (int i = 0; i < 200; i++) Cycle(doc, dispose, page);
                long before = NativeBytesInUse();
                for (int i = 0; i < Cycles; i++) Cycle(doc, dispose, page);
                long after = NativeBytesInUse();
                Assert.That(after - before, Is.LessThan(Slack), dispose ? "Dispose" : "finaliser only");
            }
        }

        // The check above can see a leak: readers kept alive hold far more than the slack.
        [Test]
        public void KeptReadersShowInTheNativeHeap()
        {
            if (Environment.OSVersion.Platform != PlatformID.Unix) Assert.Ignore("mallinfo2 is glibc's");
            byte[] doc = Sample();
            long before = NativeBytesInUse();
            var kept = Enumerable.Range(0, Cycles).Select(_ =>
            {
                var r = new OrvelPageReader();
                r.Read(doc);
                return r;
            }).ToList();
            long held = NativeBytesInUse() - before;
            foreach (var r in kept) r.Dispose();
            Assert.That(held, Is.GreaterThan(2 * Slack));
        }
    }
}
