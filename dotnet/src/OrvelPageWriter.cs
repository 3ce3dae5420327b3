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
            WriteNative(page, d => written = Copy(d));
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

        /// <summary>Frees the native writer. Documents written before stay valid.</summary>
        public void Dispose() { handle_.Dispose(); }

        // Below the large-object threshold of both runtimes.
        private const int BufferSize = 64 << 10;
        private byte[] buffer_;

        /// <summary>
        /// Writes a page whose points are real coordinates (pixels, device units, 0 to 1: anything
        /// finite) through the library's coordinate fit: the map it chooses (a power of two and an
        /// offset) becomes the body's transform, and every point comes back within half its step.
        /// </summary>
        /// <param name="page">The page; its <see cref="Page.Points"/> are not read.</param>
        /// <param name="realXY">The points, x and y interleaved, as many as the page's offsets say.</param>
        /// <param name="fit">The map chosen.</param>
        /// <returns>The document.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="page"/> or <paramref name="realXY"/> is null.</exception>
        /// <exception cref="OrvelException">The page cannot be written as given, or no map holds the ink.</exception>
        public WrittenDocument WriteFitted(Page page, double[] realXY, out OrvelFit fit)
        {
            if (realXY == null) throw new ArgumentNullException("realXY");
            if (page == null) throw new ArgumentNullException("page");
            long points = page.Offsets == null || page.Offsets.Length == 0 ? 0 : page.Offsets[page.Offsets.Length - 1];
            if (realXY.LongLength != 2 * points)
                throw PageMarshal.BadArgument("realXY holds " + realXY.Length + " values where " + 2 * points +
                                              " are needed");
            var withoutPoints = page.ShallowCopy();
            withoutPoints.Points = new float[2 * points];  // the counts; the fitted write does not read them
            var native = new NativeFit { StructSize = Marshal.SizeOf(typeof(NativeFit)) };
            WrittenDocument written = null;
            Run(withoutPoints, (ref NativePage n, ref NativeChannels c) =>
            {
                NativeDocument d;
                int status = NativeMethods.orvel_page_write_fitted(handle_, ref n, realXY, ref c, ref native, out d);
                if (status == NativeMethods.Ok) written = Copy(d);
                return status;
            });
            fit = new OrvelFit(native);
            return written;
        }

        private delegate int NativeWrite(ref NativePage page, ref NativeChannels channels);

        // Writes the page and hands the native document to `take` while the page is pinned.
        private void WriteNative(Page page, Action<NativeDocument> take)
        {
            Run(page, (ref NativePage n, ref NativeChannels c) =>
            {
                NativeDocument d;
                int status = c.ChannelCount == 0 ? NativeMethods.orvel_page_write(handle_, ref n, out d)
                                                 : NativeMethods.orvel_page_write_channels(handle_, ref n, ref c, out d);
                if (status == NativeMethods.Ok) take(d);
                return status;
            });
        }

        // Pins the page and its channels for one native write; a failure as an exception.
        private void Run(Page page, NativeWrite write)
        {
            if (page == null) throw new ArgumentNullException("page");
            if (handle_.IsClosed) throw new ObjectDisposedException("OrvelPageWriter");
            using (var pins = new Pins())
            {
                NativePage n = PageMarshal.Describe(page, pins);
                NativeChannels c = PageMarshal.DescribeChannels(page, pins);
                int status = write(ref n, ref c);
                if (status != NativeMethods.Ok)
                {
                    string message = NativeMethods.Utf8(NativeMethods.orvel_page_writer_message(handle_));
                    if (status == NativeMethods.NoMemory) throw new OutOfMemoryException(message);
                    throw new OrvelException(message, (OrvelErrorKind)status, -1, false);
                }
            }
        }

        private static WrittenDocument Copy(NativeDocument d)
        {
            return new WrittenDocument(Bytes(d.Data, d.Size), Bytes(d.Images, d.ImageSize),
                                       Bytes(d.Texts, checked(2 * d.TextUnits)));
        }

        private static byte[] Bytes(IntPtr from, long n)
        {
            var a = new byte[checked((int)n)];
            if (n > 0) Marshal.Copy(from, a, 0, (int)n);
            return a;
        }
    }
}
