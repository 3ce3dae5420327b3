using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;

namespace Orvel
{
    /// <summary>What a read of an <see cref="OrvelIncrementalReader"/> gives.</summary>
    public enum IncrementalState
    {
        /// <summary>Everything fed so far is read: feed more (<see cref="OrvelIncrementalReader.Needed"/>).</summary>
        NeedInput = 10,
        /// <summary>The document has ended; <see cref="OrvelIncrementalReader.NextDocument"/> goes on with a stream.</summary>
        DocumentEnd = 11,
        /// <summary>The input has ended where a further document of a stream would begin.</summary>
        EndOfStream = 12,
    }

    /// <summary>The strokes completed by one read, in document order, with the containers known so far.</summary>
    public sealed class StrokeBatch
    {
        /// <summary>The document's number of the batch's first stroke.</summary>
        public long FirstStroke { get; internal set; }
        /// <summary>Points of the batch's strokes, x and y interleaved.</summary>
        public float[] Points { get; internal set; }
        /// <summary>Pressure values of its tracks.</summary>
        public float[] Pressure { get; internal set; }
        /// <summary>Verb bytes of its outlines.</summary>
        public byte[] Verbs { get; internal set; }
        /// <summary>Per stroke and one more: the runs of each stroke's points (in points).</summary>
        public long[] Offsets { get; internal set; }
        /// <summary>Per stroke and one more: the runs of each stroke's pressure values.</summary>
        public long[] PressureOffsets { get; internal set; }
        /// <summary>Per stroke and one more: the runs of each stroke's verbs.</summary>
        public long[] VerbOffsets { get; internal set; }
        /// <summary>Per stroke, its tag: 84, 83, 50 or 67.</summary>
        public byte[] Tags { get; internal set; }
        /// <summary>Per stroke, its container (0 is the body).</summary>
        public int[] StrokeContainer { get; internal set; }
        /// <summary>Per container opened so far, its tag.</summary>
        public int[] ContainerTag { get; internal set; }
        /// <summary>Per container opened so far, the one around it (-1 for the body).</summary>
        public int[] ContainerParent { get; internal set; }
        /// <summary>The number of strokes in the batch.</summary>
        public int StrokeCount { get { return Tags.Length; } }
    }

    /// <summary>
    /// Reads a document, or a stream of documents, as its bytes arrive (a socket, a pipe, a
    /// download): feed any split of the input, and read the strokes of each top-level record as
    /// soon as it is complete. The events are those of the library's parser on the whole input.
    /// </summary>
    /// <remarks>
    /// The reader copies what it is fed and holds the record being assembled, not the whole
    /// document. One thread at a time; Dispose frees the native reader (the finaliser does, if
    /// Dispose is not called).
    /// </remarks>
    public sealed class OrvelIncrementalReader : IDisposable
    {
        private readonly IncrementalHandle handle_;

        /// <summary>Makes a reader for documents whose side pools are these (copied).</summary>
        /// <param name="images">The image pool, or null.</param>
        /// <param name="texts">The text pool's bytes (16-bit units), or null.</param>
        /// <exception cref="OrvelException">The text pool has an odd number of bytes.</exception>
        public OrvelIncrementalReader(byte[] images = null, byte[] texts = null)
        {
            if (texts != null && texts.Length % 2 != 0)
                throw new OrvelException("the text pool has an odd number of bytes (" + texts.Length +
                                             "); it holds 16-bit units",
                                         OrvelErrorKind.Damaged, -1, false);
            handle_ = NativeMethods.orvel_incremental_reader_new();
            if (handle_.IsInvalid) throw new OutOfMemoryException("orvel_incremental_reader_new");
            if (images != null || texts != null)
                Check(NativeMethods.orvel_incremental_set_pools(handle_, images, images == null ? 0 : images.Length,
                                                                texts, texts == null ? 0 : texts.Length / 2));
        }

        /// <summary>Frees the native reader.</summary>
        public void Dispose() { handle_.Dispose(); }

        /// <summary>The next <paramref name="count"/> bytes of the input, from <paramref name="offset"/> (copied).</summary>
        public void Feed(byte[] bytes, int offset, int count)
        {
            if (bytes == null) throw new ArgumentNullException("bytes");
            if (offset < 0 || count < 0 || offset > bytes.Length - count) throw new ArgumentOutOfRangeException("count");
            var pin = GCHandle.Alloc(bytes, GCHandleType.Pinned);
            try
            {
                Check(NativeMethods.orvel_incremental_feed(handle_, new IntPtr(pin.AddrOfPinnedObject().ToInt64() + offset),
                                                           count));
            }
            finally
            {
                pin.Free();
            }
        }

        /// <summary>The next bytes of the input (copied).</summary>
        public void Feed(byte[] bytes) { Feed(bytes, 0, bytes == null ? 0 : bytes.Length); }

        /// <summary>Says that no more input comes: a document cut short is then damaged where it stopped.</summary>
        public void Finish() { Check(NativeMethods.orvel_incremental_finish(handle_)); }

        /// <summary>After <see cref="IncrementalState.NeedInput"/>: at least this many more bytes are needed.</summary>
        public long Needed { get { return NativeMethods.orvel_incremental_needed(handle_); } }

        /// <summary>
        /// Reads what the input fed so far holds: the strokes that completed since the last read
        /// go to <paramref name="batch"/>, and the state says where the reader stands.
        /// </summary>
        /// <param name="batch">The strokes completed (arrays of their own; none at the end of a stream).</param>
        /// <exception cref="OrvelException">The input is damaged (the message and offset say where).</exception>
        public IncrementalState Read(out StrokeBatch batch)
        {
            NativeBatch b;
            int status = NativeMethods.orvel_incremental_read(handle_, out b);
            if (status != NativeMethods.NeedInput && status != NativeMethods.DocumentEnd &&
                status != NativeMethods.EndOfStream)
                Check(status == NativeMethods.Ok ? NativeMethods.BadArgument : status);
            int strokes = checked((int)b.StrokeCount);
            int containers = checked((int)b.ContainerCount);
            batch = new StrokeBatch
            {
                FirstStroke = b.FirstStroke,
                Points = PageMarshal.Copy(b.Points, checked(2 * (int)b.PointCount), (float[])null),
                Pressure = PageMarshal.Copy(b.Pressure, checked((int)b.PressureCount), (float[])null),
                Verbs = PageMarshal.Copy(b.Verbs, checked((int)b.VerbCount), (byte[])null),
                Offsets = PageMarshal.Copy(b.PointOffsets, strokes == 0 ? 0 : strokes + 1, (long[])null),
                PressureOffsets = PageMarshal.Copy(b.PressureOffsets, strokes == 0 ? 0 : strokes + 1, (long[])null),
                VerbOffsets = PageMarshal.Copy(b.VerbOffsets, strokes == 0 ? 0 : strokes + 1, (long[])null),
                Tags = PageMarshal.Copy(b.Tags, strokes, (byte[])null),
                StrokeContainer = PageMarshal.Copy(b.StrokeContainer, strokes, (int[])null),
                ContainerTag = PageMarshal.Copy(b.ContainerTag, containers, (int[])null),
                ContainerParent = PageMarshal.Copy(b.ContainerParent, containers, (int[])null),
            };
            return (IncrementalState)status;
        }

        /// <summary>After <see cref="IncrementalState.DocumentEnd"/>: true when a further document of a stream starts, false at the stream's end.</summary>
        public bool NextDocument()
        {
            int status = NativeMethods.orvel_incremental_next_document(handle_);
            if (status == NativeMethods.EndOfStream) return false;
            Check(status);
            return true;
        }

        /// <summary>
        /// Every batch of every document of <paramref name="input"/>, read in pieces of
        /// <paramref name="chunk"/> bytes as they come.
        /// </summary>
        public IEnumerable<StrokeBatch> ReadAll(Stream input, int chunk = 64 << 10)
        {
            if (input == null) throw new ArgumentNullException("input");
            var buffer = new byte[chunk];
            bool ended = false;
            while (true)
            {
                StrokeBatch batch;
                IncrementalState state = Read(out batch);
                if (batch.StrokeCount > 0) yield return batch;
                if (state == IncrementalState.NeedInput)
                {
                    if (ended) throw new InvalidOperationException("the reader asks for input after the end");
                    int n = input.Read(buffer, 0, buffer.Length);
                    if (n > 0)
                    {
                        Feed(buffer, 0, n);
                    }
                    else
                    {
                        ended = true;
                        Finish();
                    }
                }
                else if (state == IncrementalState.DocumentEnd)
                {
                    if (!NextDocument()) yield break;
                }
                else
                {
                    yield break;
                }
            }
        }

        private void Check(int status)
        {
            if (status == NativeMethods.Ok) return;
            string message = NativeMethods.Utf8(NativeMethods.orvel_incremental_message(handle_));
            if (status == NativeMethods.NoMemory) throw new OutOfMemoryException(message);
            throw new OrvelException(message, (OrvelErrorKind)status, NativeMethods.orvel_incremental_offset(handle_),
                                     NativeMethods.orvel_incremental_offset_in_images(handle_) != 0);
        }
    }
}
