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
            var page = new Page();
            ReadInto(page, document, images, texts);
            return page;
        }

        /// <summary>
        /// Reads a document and its side pools into <paramref name="page"/>, reusing each of its
        /// arrays that already has the length the document needs (a loop over documents of the
        /// same shape then allocates no managed memory); the other arrays are replaced.
        /// </summary>
        /// <param name="page">The page to fill; on an exception it is left as it was.</param>
        /// <param name="document">The document's bytes.</param>
        /// <param name="images">The image pool's bytes, or null for none.</param>
        /// <param name="texts">The text pool's bytes (16-bit units, little-endian), or null for none.</param>
        /// <exception cref="ArgumentNullException"><paramref name="page"/> or <paramref name="document"/> is null.</exception>
        /// <exception cref="OrvelException">The document or a pool is damaged (the message and offset say where).</exception>
        public void ReadInto(Page page, byte[] document, byte[] images = null, byte[] texts = null)
        {
            if (page == null) throw new ArgumentNullException("page");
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
                var channels = new NativeChannels { StructSize = Marshal.SizeOf(typeof(NativeChannels)) };
                if (NativeMethods.orvel_page_reader_channels(handle_, ref channels) != NativeMethods.Ok)
                    throw new InvalidOperationException("orvel_page_reader_channels refused its arguments");
                PageMarshal.CopyInto(ref native, page);
                page.Channels = PageMarshal.CopyChannels(ref channels, native.StrokeCount);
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
    }
}
