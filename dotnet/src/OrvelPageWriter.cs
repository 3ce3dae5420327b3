using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;

namespace Orvel
{
    /// <summary>A written document and its two side pools.</summary>
    public sealed class WrittenDocument
    {
        internal WrittenDocument(byte[] document, byte[] images, byte[] texts)
        {
            Document = document;
            Images = images;
            Texts = texts;
        }

        /// <summary>The document's bytes.</summary>
        public byte[] Document { get; private set; }
        /// <summary>The image pool's bytes (empty when the document has none).</summary>
        public byte[] Images { get; private set; }
        /// <summary>The text pool's bytes, 16-bit units little-endian (empty when the document has none).</summary>
        public byte[] Texts { get; private set; }
    }

    /// <summary>
    /// Writes <see cref="Page"/>s as documents through the library's bulk page writer: the same
    /// bytes as the library's serializer gives for the page's strokes and containers.
    /// </summary>
    /// <remarks>
    /// One native writer is kept and reused for every page. One thread at a time per writer.
    /// Dispose frees the native writer (the finaliser does, if Dispose is not called).
    /// </remarks>
    public sealed class OrvelPageWriter : IDisposable
    {
        private readonly WriterHandle handle_;

        /// <summary>Makes a writer.</summary>
        /// <exception cref="OutOfMemoryException">The native writer could not be made.</exception>
        public OrvelPageWriter()
        {
            handle_ = NativeMethods.orvel_page_writer_new();
            if (handle_.IsInvalid) throw new OutOfMemoryException("orvel_page_writer_new");
        }

        /// <summary>
        /// Writes the page. Its arrays are only read, during the call (pinned, not copied); the
        /// fields the writer reads are those a read fills, except <see cref="Page.TransformMatrix"/>.
        /// </summary>
        /// <param name="page">The page.</param>
        /// <returns>The document and its pools, in arrays of their own.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="page"/> is null.</exception>
        /// <exception cref="OrvelException">The page cannot be written as given (the message says why).</exception>
        public WrittenDocument Write(Page page)
        {
            WrittenDocument written = null;
            WriteNative(page, d => written = new WrittenDocument(Bytes(d.Data, d.Size), Bytes(d.Images, d.ImageSize),
                                                                 Bytes(d.Texts, checked(2 * d.TextUnits))));
            return written;
        }

        /// <summary>
        /// Writes the page's document to <paramref name="document"/> (a file, a socket, a reused
        /// memory stream), through a buffer the writer keeps, so that no array of the document's
        /// size is allocated. A page has no side pools: the bulk writer writes strokes and
        /// containers only.
        /// </summary>
        /// <param name="page">The page.</param>
        /// <param name="document">Where the document's bytes go.</param>
        /// <returns>The number of bytes written.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="page"/> or <paramref name="document"/> is null.</exception>
        /// <exception cref="OrvelException">The page cannot be written as given (the message says why).</exception>
        public long Write(Page page, Stream document)
        {
            if (document == null) throw new ArgumentNullException("document");
            long size = 0;
            WriteNative(page, d =>
            {
                if (buffer_ == null) buffer_ = new byte[BufferSize];
                for (long at = 0; at < d.Size; at += BufferSize)
                {
                    int n = (int)Math.Min(BufferSize, d.Size - at);
                    Marshal.Copy(new IntPtr(d.Data.ToInt64() + at), buffer_, 0, n);
                    document.Write(buffer_, 0, n);
                }
                size = d.Size;
            });
            return size;
        }

        // Below the large-object threshold of both runtimes.
        private const int BufferSize = 64 << 10;
        private byte[] buffer_;

        // Writes the page and hands the native document to `take` while the page is pinned.
        private void WriteNative(Page page, Action<NativeDocument> take)
        {
            if (page == null) throw new ArgumentNullException("page");
            if (handle_.IsClosed) throw new ObjectDisposedException("OrvelPageWriter");
            var pins = new List<GCHandle>(24);
            try
            {
                var n = new NativePage
                {
                    StrokeCount = page.StrokeCount,
                    PointCount = Length(page.Points) / 2,
                    PressureCount = Length(page.Pressure),
                    VerbCount = Length(page.Verbs),
                    ContainerCount = page.ContainerCount,
                    TransformCount = Length(page.TransformOwn) / 6,
                    Points = Pin(pins, page.Points),
                    Pressure = Pin(pins, page.Pressure),
                    Verbs = Pin(pins, page.Verbs),
                    PointOffsets = Pin(pins, page.Offsets),
                    PressureOffsets = Pin(pins, page.PressureOffsets),
                    VerbOffsets = Pin(pins, page.VerbOffsets),
                    Tags = Pin(pins, page.Tags),
                    StrokeContainer = Pin(pins, page.StrokeContainer),
                    AttributeFlags = Pin(pins, page.AttributeFlags),
                    AttributeInt = Pin(pins, page.AttributeInt),
                    AttributeFraction = Pin(pins, page.AttributeFraction),
                    StrokeTransform = Pin(pins, page.StrokeTransform),
                    ContainerTag = Pin(pins, page.ContainerTag),
                    ContainerParent = Pin(pins, page.ContainerParent),
                    ContainerTransform = Pin(pins, page.ContainerTransform),
                    ContainerAttributeFlags = Pin(pins, page.ContainerAttributeFlags),
                    ContainerAttributeInt = Pin(pins, page.ContainerAttributeInt),
                    ContainerAttributeFraction = Pin(pins, page.ContainerAttributeFraction),
                    TransformOwn = Pin(pins, page.TransformOwn),
                };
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
                NativeDocument d;
                int status = NativeMethods.orvel_page_write(handle_, ref n, out d);
                if (status != NativeMethods.Ok)
                {
                    string message = NativeMethods.Utf8(NativeMethods.orvel_page_writer_message(handle_));
                    if (status == NativeMethods.NoMemory) throw new OutOfMemoryException(message);
                    throw new OrvelException(message, (OrvelErrorKind)status, -1, false);
                }
                take(d);
            }
            finally
            {
                foreach (var h in pins) h.Free();
            }
        }

        /// <summary>Frees the native writer. Documents written before stay valid.</summary>
        public void Dispose() { handle_.Dispose(); }

        private static long Length(Array a) { return a == null ? 0 : a.LongLength; }

        // A null or empty array goes over as a null pointer, which the writer accepts for no values.
        private static IntPtr Pin(List<GCHandle> pins, Array a)
        {
            if (a == null || a.Length == 0) return IntPtr.Zero;
            var h = GCHandle.Alloc(a, GCHandleType.Pinned);
            pins.Add(h);
            return h.AddrOfPinnedObject();
        }

        private static void CheckLength(string name, Array a, long expected)
        {
            if (Length(a) < expected)
                throw BadArgument(name + " holds " + Length(a) + " values where " + expected + " are needed");
        }

        private static OrvelException BadArgument(string message)
        {
            return new OrvelException(message, OrvelErrorKind.BadArgument, -1, false);
        }

        private static byte[] Bytes(IntPtr from, long n)
        {
            var a = new byte[checked((int)n)];
            if (n > 0) Marshal.Copy(from, a, 0, (int)n);
            return a;
        }
    }
}
