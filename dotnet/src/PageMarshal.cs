using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace Orvel
{
    /// <summary>Pages between managed arrays and the C structs of OrvelPage.h.</summary>
    internal static class PageMarshal
    {
        /// <summary>The C view of a page's arrays, pinned in <paramref name="pins"/>; the lengths checked.</summary>
        public static NativePage Describe(Page page, Pins pins)
        {
            if (Length(page.Points) % 2 != 0) throw BadArgument("Points holds an odd number of floats");
            if (Length(page.TransformOwn) % 6 != 0) throw BadArgument("TransformOwn is not six values an entry");
            CheckLength("Offsets", page.Offsets, page.StrokeCount + 1);
            CheckLength("PressureOffsets", page.PressureOffsets, page.StrokeCount + 1);
            CheckLength("VerbOffsets", page.VerbOffsets, page.StrokeCount + 1);
            foreach (var a in new Array[] { page.StrokeContainer, page.AttributeFlags, page.AttributeInt,
                                            page.AttributeFraction, page.StrokeTransform })
                CheckLength("a per-stroke array", a, page.StrokeCount);
            foreach (var a in new Array[] { page.ContainerParent, page.ContainerTransform,
                                            page.ContainerAttributeFlags, page.ContainerAttributeInt,
                                            page.ContainerAttributeFraction })
                CheckLength("a per-container array", a, page.ContainerCount);
            return new NativePage
            {
                StrokeCount = page.StrokeCount,
                PointCount = Length(page.Points) / 2,
                PressureCount = Length(page.Pressure),
                VerbCount = Length(page.Verbs),
                ContainerCount = page.ContainerCount,
                TransformCount = Length(page.TransformOwn) / 6,
                Points = pins.Pin(page.Points),
                Pressure = pins.Pin(page.Pressure),
                Verbs = pins.Pin(page.Verbs),
                PointOffsets = pins.Pin(page.Offsets),
                PressureOffsets = pins.Pin(page.PressureOffsets),
                VerbOffsets = pins.Pin(page.VerbOffsets),
                Tags = pins.Pin(page.Tags),
                StrokeContainer = pins.Pin(page.StrokeContainer),
                AttributeFlags = pins.Pin(page.AttributeFlags),
                AttributeInt = pins.Pin(page.AttributeInt),
                AttributeFraction = pins.Pin(page.AttributeFraction),
                StrokeTransform = pins.Pin(page.StrokeTransform),
                ContainerTag = pins.Pin(page.ContainerTag),
                ContainerParent = pins.Pin(page.ContainerParent),
                ContainerTransform = pins.Pin(page.ContainerTransform),
                ContainerAttributeFlags = pins.Pin(page.ContainerAttributeFlags),
                ContainerAttributeInt = pins.Pin(page.ContainerAttributeInt),
                ContainerAttributeFraction = pins.Pin(page.ContainerAttributeFraction),
                TransformOwn = pins.Pin(page.TransformOwn),
                TransformMatrix = pins.Pin(page.TransformMatrix),
            };
        }

        /// <summary>The C view of a page's channels, pinned in <paramref name="pins"/>.</summary>
        public static NativeChannels DescribeChannels(Page page, Pins pins)
        {
            var list = page.Channels ?? new List<PageChannel>();
            var native = new NativeChannel[list.Count];
            for (int k = 0; k < list.Count; k++)
            {
                PageChannel c = list[k];
                if (c == null) throw BadArgument("channel " + k + " is null");
                CheckLength("the offsets of channel " + c.Name, c.Offsets, page.StrokeCount + 1);
                if (c.Origins != null) CheckLength("the origins of channel " + c.Name, c.Origins, page.StrokeCount);
                Array values = c.Kind == ChannelKind.Int32 ? (Array)c.IntValues : c.FloatValues;
                long needed = c.Offsets.Length == 0 ? 0 : c.Offsets[c.Offsets.Length - 1];
                if (Length(values) < needed)
                    throw BadArgument("channel " + c.Name + " holds " + Length(values) + " values where " + needed +
                                      " are needed");
                native[k] = new NativeChannel
                {
                    Name = pins.Utf8(c.Name),
                    Units = pins.Utf8(c.Units),
                    Kind = (int)c.Kind,
                    Scale = c.Scale,
                    Values = pins.Pin(values),
                    Offsets = pins.Pin(c.Offsets),
                    Origins = pins.Pin(c.Origins),
                };
            }
            return new NativeChannels
            {
                StructSize = Marshal.SizeOf(typeof(NativeChannels)),
                ChannelCount = native.Length,
                Channels = pins.Pin(native),
            };
        }

        /// <summary>The native page's arrays into <paramref name="to"/>, reusing arrays of the right length.</summary>
        public static void CopyInto(ref NativePage p, Page to)
        {
            int strokes = checked((int)p.StrokeCount);
            int containers = checked((int)p.ContainerCount);
            int transforms = checked((int)p.TransformCount);
            to.Points = Copy(p.Points, checked(2 * (int)p.PointCount), to.Points);
            to.Pressure = Copy(p.Pressure, checked((int)p.PressureCount), to.Pressure);
            to.Verbs = Copy(p.Verbs, checked((int)p.VerbCount), to.Verbs);
            to.Offsets = Copy(p.PointOffsets, strokes + 1, to.Offsets);
            to.PressureOffsets = Copy(p.PressureOffsets, strokes + 1, to.PressureOffsets);
            to.VerbOffsets = Copy(p.VerbOffsets, strokes + 1, to.VerbOffsets);
            to.Tags = Copy(p.Tags, strokes, to.Tags);
            to.StrokeContainer = Copy(p.StrokeContainer, strokes, to.StrokeContainer);
            to.AttributeFlags = Copy(p.AttributeFlags, strokes, to.AttributeFlags);
            to.AttributeInt = Copy(p.AttributeInt, strokes, to.AttributeInt);
            to.AttributeFraction = Copy(p.AttributeFraction, strokes, to.AttributeFraction);
            to.StrokeTransform = Copy(p.StrokeTransform, strokes, to.StrokeTransform);
            to.ContainerTag = Copy(p.ContainerTag, containers, to.ContainerTag);
            to.ContainerParent = Copy(p.ContainerParent, containers, to.ContainerParent);
            to.ContainerTransform = Copy(p.ContainerTransform, containers, to.ContainerTransform);
            to.ContainerAttributeFlags = Copy(p.ContainerAttributeFlags, containers, to.ContainerAttributeFlags);
            to.ContainerAttributeInt = Copy(p.ContainerAttributeInt, containers, to.ContainerAttributeInt);
            to.ContainerAttributeFraction = Copy(p.ContainerAttributeFraction, containers, to.ContainerAttributeFraction);
            to.TransformOwn = Copy(p.TransformOwn, checked(6 * transforms), to.TransformOwn);
            to.TransformMatrix = Copy(p.TransformMatrix, checked(6 * transforms), to.TransformMatrix);
        }

        /// <summary>The native channels as managed ones (their arrays copied).</summary>
        public static List<PageChannel> CopyChannels(ref NativeChannels c, long strokeCount)
        {
            int count = checked((int)c.ChannelCount);
            var list = new List<PageChannel>(count);
            int stride = Marshal.SizeOf(typeof(NativeChannel));
            int strokes = checked((int)strokeCount);
            for (int k = 0; k < count; k++)
            {
                var n = (NativeChannel)Marshal.PtrToStructure(new IntPtr(c.Channels.ToInt64() + (long)k * stride),
                                                              typeof(NativeChannel));
                var ch = new PageChannel
                {
                    Name = NativeMethods.Utf8(n.Name),
                    Units = NativeMethods.Utf8(n.Units),
                    Kind = (ChannelKind)n.Kind,
                    Scale = n.Scale,
                    Offsets = Copy(n.Offsets, strokes + 1, (long[])null),
                    Origins = n.Origins == IntPtr.Zero ? new long[strokes] : Copy(n.Origins, strokes, (long[])null),
                };
                int values = strokes < 0 ? 0 : checked((int)ch.Offsets[strokes]);
                if (ch.Kind == ChannelKind.Int32)
                    ch.IntValues = Copy(n.Values, values, (int[])null);
                else
                    ch.FloatValues = Copy(n.Values, values, (float[])null);
                list.Add(ch);
            }
            return list;
        }

        public static OrvelException BadArgument(string message)
        {
            return new OrvelException(message, OrvelErrorKind.BadArgument, -1, false);
        }

        private static long Length(Array a) { return a == null ? 0 : a.LongLength; }

        private static void CheckLength(string name, Array a, long expected)
        {
            if (Length(a) < expected)
                throw BadArgument(name + " holds " + Length(a) + " values where " + expected + " are needed");
        }

        // n values from native memory into `reuse` when it has length n, else into a new array.
        // (Marshal.Copy refuses a null source even for no values.)
        internal static float[] Copy(IntPtr from, int n, float[] reuse)
        {
            var a = reuse != null && reuse.Length == n ? reuse : new float[n];
            if (n > 0) Marshal.Copy(from, a, 0, n);
            return a;
        }

        internal static double[] Copy(IntPtr from, int n, double[] reuse)
        {
            var a = reuse != null && reuse.Length == n ? reuse : new double[n];
            if (n > 0) Marshal.Copy(from, a, 0, n);
            return a;
        }

        internal static byte[] Copy(IntPtr from, int n, byte[] reuse)
        {
            var a = reuse != null && reuse.Length == n ? reuse : new byte[n];
            if (n > 0) Marshal.Copy(from, a, 0, n);
            return a;
        }

        internal static int[] Copy(IntPtr from, int n, int[] reuse)
        {
            var a = reuse != null && reuse.Length == n ? reuse : new int[n];
            if (n > 0) Marshal.Copy(from, a, 0, n);
            return a;
        }

        internal static long[] Copy(IntPtr from, int n, long[] reuse)
        {
            var a = reuse != null && reuse.Length == n ? reuse : new long[n];
            if (n > 0) Marshal.Copy(from, a, 0, n);
            return a;
        }
    }
}
