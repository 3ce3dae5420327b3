using System;

namespace Orvel
{
    /// <summary>What a stroke is made of.</summary>
    public enum StrokeKind
    {
        /// <summary>Points and pressure (tag 84).</summary>
        Track,
        /// <summary>Points and path verbs (tag 83).</summary>
        Outline,
        /// <summary>Points alone (tag 50 or 67).</summary>
        BarePoints,
    }

    /// <summary>
    /// One stroke of a <see cref="Page"/>: views (no copies) into the page's arrays, valid as long
    /// as the page's arrays are not replaced.
    /// </summary>
    public struct Stroke
    {
        private readonly Page page_;
        private readonly int index_;

        internal Stroke(Page page, int index)
        {
            page_ = page;
            index_ = index;
        }

        /// <summary>Its number in the page.</summary>
        public int Index { get { return index_; } }

        /// <summary>Its tag: 84, 83, 50 or 67.</summary>
        public int Tag { get { return page_.Tags[index_]; } }

        /// <summary>What it is made of, from its tag.</summary>
        public StrokeKind Kind
        {
            get
            {
                int tag = Tag;
                return tag == 84 ? StrokeKind.Track : tag == 83 ? StrokeKind.Outline : StrokeKind.BarePoints;
            }
        }

        /// <summary>The number of its points.</summary>
        public int PointCount { get { return (int)(page_.Offsets[index_ + 1] - page_.Offsets[index_]); } }

        /// <summary>Its points, x and y interleaved (2 × <see cref="PointCount"/> floats).</summary>
        public ArraySegment<float> Points
        {
            get
            {
                long start = page_.Offsets[index_];
                return new ArraySegment<float>(page_.Points, (int)(2 * start), 2 * PointCount);
            }
        }

        /// <summary>Its pressure values (a track's; empty for other strokes).</summary>
        public ArraySegment<float> Pressure
        {
            get { return Run(page_.Pressure, page_.PressureOffsets); }
        }

        /// <summary>Its verb bytes (an outline's; empty for other strokes).</summary>
        public ArraySegment<byte> Verbs
        {
            get { return Run(page_.Verbs, page_.VerbOffsets); }
        }

        /// <summary>The container it stands in.</summary>
        public int Container { get { return page_.StrokeContainer[index_]; } }

        /// <summary>Whether it is under an integer draw attribute (a colour).</summary>
        public bool HasColor { get { return (page_.AttributeFlags[index_] & 1) != 0; } }

        /// <summary>The integer draw attribute it is under (0xRRGGBB, transparency in bits 24 to 31).</summary>
        public int Color { get { return page_.AttributeInt[index_]; } }

        /// <summary>Whether it is under a fractional draw attribute (a width).</summary>
        public bool HasWidth { get { return (page_.AttributeFlags[index_] & 2) != 0; } }

        /// <summary>The fractional draw attribute it is under (a width).</summary>
        public float Width { get { return page_.AttributeFraction[index_]; } }

        /// <summary>The transform entry it is under, -1 for none.</summary>
        public int TransformIndex { get { return page_.StrokeTransform[index_]; } }

        /// <summary>The six values a b c d e f of the transform it is under, or null for none.</summary>
        public double[] Transform
        {
            get
            {
                int t = TransformIndex;
                if (t < 0) return null;
                var m = new double[6];
                Array.Copy(page_.TransformMatrix, 6 * t, m, 0, 6);
                return m;
            }
        }

        /// <summary>
        /// The values of its channel <paramref name="name"/> (int32 channels as their raw integers
        /// converted to double, then (origin + raw) × scale; floats × scale), or null when it has none.
        /// </summary>
        /// <param name="name">The channel's name, e.g. "T" (seconds) or "OTx".</param>
        public double[] ChannelValues(string name)
        {
            PageChannel c = page_.Channel(name);
            if (c == null || !c.Covers(index_)) return null;
            var v = new double[PointCount];
            for (int k = 0; k < v.Length; k++) v[k] = c.Real(index_, k);
            return v;
        }

        private ArraySegment<T> Run<T>(T[] values, long[] offsets)
        {
            long start = offsets[index_];
            return new ArraySegment<T>(values, (int)start, (int)(offsets[index_ + 1] - start));
        }
    }
}
