// The C functions of OrvelPage.h, as the shared library (liborvel.so) and
// the Windows DLL (Orvel.dll) export them: cdecl, no name decoration.
using System;
using System.Runtime.InteropServices;

namespace Orvel
{
    /// <summary>The layout of the C struct OrvelPage (counts, then pointers).</summary>
    [StructLayout(LayoutKind.Sequential)]
    internal struct NativePage
    {
        public long StrokeCount;
        public long PointCount;
        public long PressureCount;
        public long VerbCount;
        public long ContainerCount;
        public long TransformCount;

        public IntPtr Points;
        public IntPtr Pressure;
        public IntPtr Verbs;
        public IntPtr PointOffsets;
        public IntPtr PressureOffsets;
        public IntPtr VerbOffsets;
        public IntPtr Tags;
        public IntPtr StrokeContainer;

        public IntPtr AttributeFlags;
        public IntPtr AttributeInt;
        public IntPtr AttributeFraction;
        public IntPtr StrokeTransform;

        public IntPtr ContainerTag;
        public IntPtr ContainerParent;
        public IntPtr ContainerTransform;
        public IntPtr ContainerAttributeFlags;
        public IntPtr ContainerAttributeInt;
        public IntPtr ContainerAttributeFraction;

        public IntPtr TransformOwn;
        public IntPtr TransformMatrix;
    }

    /// <summary>The layout of the C struct OrvelPageDocument.</summary>
    [StructLayout(LayoutKind.Sequential)]
    internal struct NativeDocument
    {
        public long Size;
        public long ImageSize;
        public long TextUnits;
        public IntPtr Data;
        public IntPtr Images;
        public IntPtr Texts;
    }

    /// <summary>The layout of the C struct OrvelPageChannel.</summary>
    [StructLayout(LayoutKind.Sequential)]
    internal struct NativeChannel
    {
        public IntPtr Name;
        public IntPtr Units;
        public int Kind;
        public int Reserved;
        public double Scale;
        public IntPtr Values;
        public IntPtr Offsets;
        public IntPtr Origins;
    }

    /// <summary>The layout of the C struct OrvelPageChannels.</summary>
    [StructLayout(LayoutKind.Sequential)]
    internal struct NativeChannels
    {
        public long StructSize;
        public long ChannelCount;
        public IntPtr Channels;
    }

    /// <summary>The layout of the C struct OrvelPageFit.</summary>
    [StructLayout(LayoutKind.Sequential)]
    internal struct NativeFit
    {
        public long StructSize;
        public int Exponent;
        public int Reserved;
        public double Scale;
        public double Tx;
        public double Ty;
        public double Step;
    }

    /// <summary>The layout of the C struct OrvelGeometryPage.</summary>
    [StructLayout(LayoutKind.Sequential)]
    internal struct NativeGeometryPage
    {
        public NativePage Page;
        public IntPtr SourceStroke;
        public IntPtr Channels;
    }

    /// <summary>The layout of the C struct OrvelStrokeBatch.</summary>
    [StructLayout(LayoutKind.Sequential)]
    internal struct NativeBatch
    {
        public long StrokeCount;
        public long FirstStroke;
        public IntPtr Points;
        public long PointCount;
        public IntPtr Pressure;
        public long PressureCount;
        public IntPtr Verbs;
        public long VerbCount;
        public IntPtr PointOffsets;
        public IntPtr PressureOffsets;
        public IntPtr VerbOffsets;
        public IntPtr Tags;
        public IntPtr StrokeContainer;
        public long ContainerCount;
        public IntPtr ContainerTag;
        public IntPtr ContainerParent;
    }

    internal static class NativeMethods
    {
        // "orvel" finds liborvel.so on Linux (Mono and .NET alike) and
        // Orvel.dll on Windows, whose file names are not case-sensitive.
        private const string Library = "orvel";

        internal const int Ok = 0;
        internal const int Damaged = 1;
        internal const int BadArgument = 2;
        internal const int NoMemory = 3;
        internal const int TooLarge = 4;

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern ReaderHandle orvel_page_reader_new();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void orvel_page_reader_free(IntPtr reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_page_read(ReaderHandle reader, IntPtr document, long size, IntPtr images,
                                                   long imageSize, IntPtr texts, long textUnits, out NativePage page);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr orvel_page_reader_message(ReaderHandle reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern long orvel_page_reader_offset(ReaderHandle reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_page_reader_offset_in_images(ReaderHandle reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern WriterHandle orvel_page_writer_new();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void orvel_page_writer_free(IntPtr writer);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_page_write(WriterHandle writer, ref NativePage page, out NativeDocument document);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr orvel_page_writer_message(WriterHandle writer);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_page_reader_channels(ReaderHandle reader, ref NativeChannels channels);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_page_write_channels(WriterHandle writer, ref NativePage page,
                                                             ref NativeChannels channels, out NativeDocument document);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_page_fit(double[] xy, long pointCount, double resolution, ref NativeFit fit);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_page_write_fitted(WriterHandle writer, ref NativePage page, double[] realXY,
                                                           ref NativeChannels channels, ref NativeFit fit,
                                                           out NativeDocument document);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern GeometryHandle orvel_geometry_new();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void orvel_geometry_free(IntPtr geometry);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr orvel_geometry_message(GeometryHandle geometry);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_geometry_bounds(GeometryHandle g, ref NativePage page, int flags,
                                                         out IntPtr strokeBoxes, out GeometryBox pageBox);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_geometry_resample(GeometryHandle g, ref NativePage page,
                                                           ref NativeChannels channels, double spacing,
                                                           out NativeGeometryPage result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_geometry_resample_count(GeometryHandle g, ref NativePage page,
                                                                 ref NativeChannels channels, long count,
                                                                 out NativeGeometryPage result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_geometry_simplify(GeometryHandle g, ref NativePage page,
                                                           ref NativeChannels channels, double epsilon,
                                                           out NativeGeometryPage result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_geometry_smooth(GeometryHandle g, ref NativePage page,
                                                         ref NativeChannels channels, double amount, int passes,
                                                         out NativeGeometryPage result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_geometry_erase(GeometryHandle g, ref NativePage page, ref NativeChannels channels,
                                                        double[] path, long pathCount, double radius, int flags,
                                                        IntPtr boxes, out NativeGeometryPage result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_geometry_hit_point(GeometryHandle g, ref NativePage page, double x, double y,
                                                            double distance, int flags, IntPtr boxes,
                                                            out IntPtr strokes, out long count);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_geometry_hit_rect(GeometryHandle g, ref NativePage page, double minX,
                                                           double minY, double maxX, double maxY, int flags,
                                                           IntPtr boxes, out IntPtr strokes, out long count);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_geometry_hit_lasso(GeometryHandle g, ref NativePage page, double[] polygon,
                                                            long polygonCount, int mode, int flags, IntPtr boxes,
                                                            out IntPtr strokes, out long count);

        internal const int NeedInput = 10;
        internal const int DocumentEnd = 11;
        internal const int EndOfStream = 12;

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IncrementalHandle orvel_incremental_reader_new();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void orvel_incremental_reader_free(IntPtr reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_incremental_set_pools(IncrementalHandle reader, byte[] images, long imageSize,
                                                               byte[] texts, long textUnits);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_incremental_feed(IncrementalHandle reader, IntPtr bytes, long length);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_incremental_finish(IncrementalHandle reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_incremental_read(IncrementalHandle reader, out NativeBatch batch);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern long orvel_incremental_needed(IncrementalHandle reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_incremental_next_document(IncrementalHandle reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr orvel_incremental_message(IncrementalHandle reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern long orvel_incremental_offset(IncrementalHandle reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int orvel_incremental_offset_in_images(IncrementalHandle reader);

        /// <summary>A terminated UTF-8 line of the library, as a string ("" for null).</summary>
        internal static string Utf8(IntPtr line)
        {
            if (line == IntPtr.Zero) return "";
            int n = 0;
            while (Marshal.ReadByte(line, n) != 0) n++;
            var bytes = new byte[n];
            Marshal.Copy(line, bytes, 0, n);
            return System.Text.Encoding.UTF8.GetString(bytes);
        }
    }
}
