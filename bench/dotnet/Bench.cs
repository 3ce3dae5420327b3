// The .NET binding against the native bulk calls it wraps, on the same page:
// Read (orvel_page_read, then the copy into managed arrays) against
// orvel_page_read alone, and Write (pinning, orvel_page_write, the copy out)
// against orvel_page_write alone on arrays pinned beforehand. Interleaved
// rounds, each timing every case for a while in a shuffled order; medians with
// their spread (the lowest and highest round).
//
//   mono Orvel.Bench.exe INK_PAGE.orvel [ROUNDS]
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;
using Orvel;

internal static class Bench
{
    private const double MinSeconds = 0.3;

    private static int Main(string[] args)
    {
        byte[] doc = File.ReadAllBytes(args[0]);
        int rounds = args.Length > 1 ? int.Parse(args[1]) : 7;
        var reader = new OrvelPageReader();
        var writer = new OrvelPageWriter();
        Page page = reader.Read(doc);
        Page into = reader.Read(doc);
        var sink = new MemoryStream();
        ReaderHandle rawReader = NativeMethods.orvel_page_reader_new();
        WriterHandle rawWriter = NativeMethods.orvel_page_writer_new();
        var docPin = GCHandle.Alloc(doc, GCHandleType.Pinned);
        var pins = new List<GCHandle>();
        NativePage pinned = Pinned(page, pins);

        var cases = new Dictionary<string, Action>
        {
            { "native read", () => {
                NativePage p;
                Check(NativeMethods.orvel_page_read(rawReader, docPin.AddrOfPinnedObject(), doc.Length, IntPtr.Zero, 0,
                                                    IntPtr.Zero, 0, out p));
            } },
            { "Read", () => reader.Read(doc) },
            { "ReadInto", () => reader.ReadInto(into, doc) },
            { "native write", () => {
                NativeDocument d;
                Check(NativeMethods.orvel_page_write(rawWriter, ref pinned, out d));
            } },
            { "Write", () => writer.Write(page) },
            { "Write(stream)", () => { sink.SetLength(0); writer.Write(page, sink); } },
        };
        var times = cases.Keys.ToDictionary(k => k, k => new List<double>());
        var rng = new Random(1);
        foreach (var c in cases.Values) c();  // warm
        for (int r = 0; r < rounds; r++)
        {
            foreach (string name in cases.Keys.OrderBy(_ => rng.Next()).ToList())
                times[name].Add(Time(cases[name]));
        }
        Console.WriteLine("page: {0} bytes, {1} strokes, {2} points; {3} rounds", doc.Length, page.StrokeCount,
                          page.Points.Length / 2, rounds);
        foreach (var kv in times)
            Console.WriteLine("{0,-14} {1,9:F3} ms  ({2:F3} .. {3:F3})", kv.Key, Median(kv.Value), kv.Value.Min(),
                              kv.Value.Max());
        Ratio("Read / native read", times["Read"], times["native read"]);
        Ratio("ReadInto / native read", times["ReadInto"], times["native read"]);
        Ratio("Write / native write", times["Write"], times["native write"]);
        Ratio("Write(stream) / native write", times["Write(stream)"], times["native write"]);
        return 0;
    }

    // Per-round ratios, so that a slow round slows both sides of it alike.
    private static void Ratio(string name, List<double> a, List<double> b)
    {
        var r = a.Zip(b, (x, y) => x / y).ToList();
        Console.WriteLine("{0,-29} {1:F2}  ({2:F2} .. {3:F2})", name, Median(r), r.Min(), r.Max());
    }

    // Milliseconds per call, over at least MinSeconds.
    private static double Time(Action a)
    {
        var watch = Stopwatch.StartNew();
        long n = 0;
        while (watch.Elapsed.TotalSeconds < MinSeconds)
        {
            a();
            n++;
        }
        return watch.Elapsed.TotalMilliseconds / n;
    }

    private static double Median(List<double> v)
    {
        var s = v.OrderBy(x => x).ToList();
        return s.Count % 2 == 1 ? s[s.Count / 2] : (s[s.Count / 2 - 1] + s[s.Count / 2]) / 2;
    }

    private static void Check(int status)
    {
        if (status != 0) throw new InvalidOperationException("native call failed: " + status);
    }

    private static IntPtr Pin(List<GCHandle> pins, Array a)
    {
        if (a == null || a.Length == 0) return IntPtr.Zero;
        var h = GCHandle.Alloc(a, GCHandleType.Pinned);
        pins.Add(h);
        return h.AddrOfPinnedObject();
    }

    private static NativePage Pinned(Page p, List<GCHandle> pins)
    {
        return new NativePage
        {
            StrokeCount = p.StrokeCount, PointCount = p.Points.Length / 2, PressureCount = p.Pressure.Length,
            VerbCount = p.Verbs.Length, ContainerCount = p.ContainerCount, TransformCount = p.TransformOwn.Length / 6,
            Points = Pin(pins, p.Points), Pressure = Pin(pins, p.Pressure), Verbs = Pin(pins, p.Verbs),
            PointOffsets = Pin(pins, p.Offsets), PressureOffsets = Pin(pins, p.PressureOffsets),
            VerbOffsets = Pin(pins, p.VerbOffsets), Tags = Pin(pins, p.Tags),
            StrokeContainer = Pin(pins, p.StrokeContainer), AttributeFlags = Pin(pins, p.AttributeFlags),
            AttributeInt = Pin(pins, p.AttributeInt), AttributeFraction = Pin(pins, p.AttributeFraction),
            StrokeTransform = Pin(pins, p.StrokeTransform), ContainerTag = Pin(pins, p.ContainerTag),
            ContainerParent = Pin(pins, p.ContainerParent), ContainerTransform = Pin(pins, p.ContainerTransform),
            ContainerAttributeFlags = Pin(pins, p.ContainerAttributeFlags),
            ContainerAttributeInt = Pin(pins, p.ContainerAttributeInt),
            ContainerAttributeFraction = Pin(pins, p.ContainerAttributeFraction),
            TransformOwn = Pin(pins, p.TransformOwn),
        };
    }
}
