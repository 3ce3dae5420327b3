using System;

namespace Orvel
{
    /// <summary>What went wrong in a read or a write, in the library's own words.</summary>
    [Serializable]
    public class OrvelException : Exception
    {
        /// <summary>Makes an exception from the library's message and where the read stopped.</summary>
        /// <param name="message">The library's message.</param>
        /// <param name="kind">What kind of failure it was.</param>
        /// <param name="offset">The byte offset where the read stopped, or -1.</param>
        /// <param name="inImagePool">Whether <paramref name="offset"/> lies in the image pool.</param>
        public OrvelException(string message, OrvelErrorKind kind, long offset, bool inImagePool)
            : base(message)
        {
            Kind = kind;
            Offset = offset;
            InImagePool = inImagePool;
        }

        /// <summary>What kind of failure it was.</summary>
        public OrvelErrorKind Kind { get; private set; }

        /// <summary>
        /// For a damaged document, the byte offset where the read stopped: at or after the tag
        /// byte of the damaged record, in the document or, when <see cref="InImagePool"/> is
        /// true, in the image pool; -1 when not known.
        /// </summary>
        public long Offset { get; private set; }

        /// <summary>Whether <see cref="Offset"/> is an offset into the image pool.</summary>
        public bool InImagePool { get; private set; }
    }

    /// <summary>The kinds of failure of the native library.</summary>
    public enum OrvelErrorKind
    {
        /// <summary>The document or a pool is damaged.</summary>
        Damaged = 1,
        /// <summary>An argument is wrong: a page the writer cannot write as given.</summary>
        BadArgument = 2,
        /// <summary>Memory ran out; the reader or writer stays usable.</summary>
        NoMemory = 3,
        /// <summary>The document would be larger than 2 GiB - 1 bytes.</summary>
        TooLarge = 4,
    }
}
