using System;
using System.Runtime.InteropServices;

namespace Orvel
{
    /// <summary>
    /// Reads whole documents into <see cref="Page"/>s through the library's bulk page reader.
    /// </summary>
    /// <remarks>
    /// One native reader is kept for the reader's life and reused for every document, so a warm
    /// reader takes no new native memory; each page's arrays are the one copy out of it. One
    /// thread at a time per reader; readers are independent of each other. Dispose frees the
    /// native reader (the finaliser does, if Dispose is not called).
    /// </remarks>
    public sealed class OrvelPageReader : IDisposable
    {
        private readonly ReaderHandle handle_;

        /// <summary>Makes a reader.</summary>
        /// <exception cref="OutOfMemoryException">The native reader could not be made.</exception>
        public OrvelPageReader()
        {
            handle_ = NativeMethods.orvel_page_reader_new();
            if (handle_.IsInvalid) throw new OutOfMemoryException("orvel_page_reader_new");
        }

        /// <summary>
        /// Reads a document and its side pools. The arrays given are only read, during the call
        /// (pinned, not copied).
        /// </summary>
        /// <param name="document">The document's bytes.</param>
        /// <param name="images">The image pool's bytes, or null for none.</param>
        /// <param name="texts">The text pool's bytes (16-bit units, little-endian), or null for none.</param>
        /// <returns>The page, with arrays of its own.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="document"/> is null.</exception>
        /// <exception cref="OrvelException">The document or a pool is damaged (the message and offset say where).</exception>
        public Page Read(byte[] document, byte[] images = null, byte[] texts = null)
        {
            if (document == null) throw new ArgumentNullException("document");
            if (handle_.IsClosed) throw new ObjectDisposedException("OrvelPageReader");
            if (texts != null && texts.Length % 2 != 0)
                throw new OrvelException("the text pool has an odd number of bytes (" + texts.Length +
                                             "); it holds 16-bit units",
                                         OrvelErrorKind.Damaged, -1, false);
            var doc = GCHandle.Alloc(document, GCHandleType.Pinned);
            var img = images == null ? default(GCHandle) : GCHandle.Alloc(images, GCHandleType.Pinned);
            var txt = texts == null ? default(GCHandle) : GCHandle.Alloc(texts, GCHandleType.Pinned);
            try
            {
                NativePage native;
                int status = NativeMethods.orvel_page_read(
                    handle_, doc.AddrOfPinnedObject(), document.Length,
                    images == null ? IntPtr.Zero : img.AddrOfPinnedObject(), images == null ? 0 : images.Length,
                    texts == null ? IntPtr.Zero : txt.AddrOfPinnedObject(), texts == null ? 0 : texts.Length / 2,
                    out native);
                if (status != NativeMethods.Ok) throw Failure(status);
                return Copy(ref native);
            }
            finally
            {
                doc.Free();
                if (images != null) img.Free();
                if (texts != null) txt.Free();
            }
        }

        /// <summary>Frees the native reader. Pages read before stay valid.</summary>
        public void Dispose() { handle_.Dispose(); }

        private OrvelException Failure(int status)
        {
            string message = NativeMethods.Utf8(NativeMethods.orvel_page_reader_message(handle_));
            long offset = NativeMethods.orvel_page_reader_offset(handle_);
            bool inImages = NativeMethods.orvel_page_reader_offset_in_images(handle_) != 0;
            if (status == NativeMethods.NoMemory) throw new OutOfMemoryException(message);
            return new OrvelException(message, (OrvelErrorKind)status, offset, inImages);
        }

        private static Page Copy(ref NativePage p)
        {
            int strokes = checked((int)p.StrokeCount);
            int containers = checked((int)p.ContainerCount);
            int transforms = checked((int)p.TransformCount);
            return new Page
            {
                Points = Floats(p.Points, checked(2 * (int)p.PointCount)),
                Pressure = Floats(p.Pressure, checked((int)p.PressureCount)),
                Verbs = Bytes(p.Verbs, checked((int)p.VerbCount)),
                Offsets = Longs(p.PointOffsets, strokes + 1),
                PressureOffsets = Longs(p.PressureOffsets, strokes + 1),
                VerbOffsets = Longs(p.VerbOffsets, strokes + 1),
                Tags = Bytes(p.Tags, strokes),
                StrokeContainer = Ints(p.StrokeContainer, strokes),
                AttributeFlags = Bytes(p.AttributeFlags, strokes),
                AttributeInt = Ints(p.AttributeInt, strokes),
                AttributeFraction = Floats(p.AttributeFraction, strokes),
                StrokeTransform = Ints(p.StrokeTransform, strokes),
                ContainerTag = Ints(p.ContainerTag, containers),
                ContainerParent = Ints(p.ContainerParent, containers),
                ContainerTransform = Ints(p.ContainerTransform, containers),
                ContainerAttributeFlags = Bytes(p.ContainerAttributeFlags, containers),
                ContainerAttributeInt = Ints(p.ContainerAttributeInt, containers),
                ContainerAttributeFraction = Floats(p.ContainerAttributeFraction, containers),
                TransformOwn = Floats(p.TransformOwn, checked(6 * transforms)),
                TransformMatrix = Doubles(p.TransformMatrix, checked(6 * transforms)),
            };
        }

        // Marshal.Copy refuses a null source even for no elements.
        private static float[] Floats(IntPtr from, int n)
        {
            var a = new float[n];
            if (n > 0) Marshal.Copy(from, a, 0, n);
            return a;
        }

        private static double[] Doubles(IntPtr from, int n)
        {
            var a = new double[n];
            if (n > 0) Marshal.Copy(from, a, 0, n);
            return a;
        }

        private static byte[] Bytes(IntPtr from, int n)
        {
            var a = new byte[n];
            if (n > 0) Marshal.Copy(from, a, 0, n);
            return a;
        }

        private static int[] Ints(IntPtr from, int n)
        {
            var a = new int[n];
            if (n > 0) Marshal.Copy(from, a, 0, n);
            return a;
        }

        private static long[] Longs(IntPtr from, int n)
        {
            var a = new long[n];
            if (n > 0) Marshal.Copy(from, a, 0, n);
            return a;
        }
    }
}
