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
