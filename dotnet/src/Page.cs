using System;
using System.Collections;
using System.Collections.Generic;

namespace Orvel
{
    /// <summary>
    /// A page of ink as flat managed arrays: every stroke's points, pressure values and verbs,
    /// the offsets of each stroke into them, its tag, container, draw attributes and transform,
    /// and the containers and transforms of the document.
    /// </summary>
    /// <remarks>
    /// A page read by <see cref="OrvelPageReader.Read"/> owns its arrays: they are copies, valid
    /// for as long as the page is referenced, whatever the reader does next. A page to write is
    /// filled by the caller; <see cref="Page.Create"/> makes one with the body container and
    /// empty arrays.
    /// </remarks>
    public sealed class Page : IEnumerable<Stroke>
    {
        /// <summary>Points of every stroke, x and y interleaved (1/16 units from 0 to 4095.9375).</summary>
        public float[] Points { get; set; }
        /// <summary>Pressure values of the tracks (1/256 units from 0 to 0.99609375).</summary>
        public float[] Pressure { get; set; }
        /// <summary>Verb bytes of the outlines.</summary>
        public byte[] Verbs { get; set; }
        /// <summary>Per stroke and one more: stroke i's points are <c>Offsets[i]</c> to <c>Offsets[i + 1] - 1</c> (in points, two floats each).</summary>
        public long[] Offsets { get; set; }
        /// <summary>Per stroke and one more: the run of stroke i in <see cref="Pressure"/>.</summary>
        public long[] PressureOffsets { get; set; }
        /// <summary>Per stroke and one more: the run of stroke i in <see cref="Verbs"/>.</summary>
        public long[] VerbOffsets { get; set; }
        /// <summary>Per stroke, its tag: 84 a track, 83 an outline, 50 or 67 bare points.</summary>
        public byte[] Tags { get; set; }
        /// <summary>Per stroke, the container it stands in (0 is the document body).</summary>
        public int[] StrokeContainer { get; set; }
        /// <summary>Per stroke, the draw attributes it is under: bit 1 an integer (colour), bit 2 a fraction (width).</summary>
        public byte[] AttributeFlags { get; set; }
        /// <summary>Per stroke, the integer draw attribute (0xRRGGBB, transparency in bits 24 to 31), 0 when not set.</summary>
        public int[] AttributeInt { get; set; }
        /// <summary>Per stroke, the fractional draw attribute (a width), 0 when not set.</summary>
        public float[] AttributeFraction { get; set; }
        /// <summary>Per stroke, the transform entry it is under, -1 for none.</summary>
        public int[] StrokeTransform { get; set; }
        /// <summary>Per container, its tag (the body is 85).</summary>
        public int[] ContainerTag { get; set; }
        /// <summary>Per container, the container around it (-1 for the body).</summary>
        public int[] ContainerParent { get; set; }
        /// <summary>Per container, the entry of its own transform, -1 for none.</summary>
        public int[] ContainerTransform { get; set; }
        /// <summary>Per container, the flags of its own draw attributes.</summary>
        public byte[] ContainerAttributeFlags { get; set; }
        /// <summary>Per container, its own integer draw attribute.</summary>
        public int[] ContainerAttributeInt { get; set; }
        /// <summary>Per container, its own fractional draw attribute.</summary>
        public float[] ContainerAttributeFraction { get; set; }
        /// <summary>Per transform entry, the six values of its record, a b c d e f: x' = a x + b y + c, y' = d x + e y + f.</summary>
        public float[] TransformOwn { get; set; }
        /// <summary>Per transform entry, the six values the strokes under it get (its own composed with those of the containers around it).</summary>
        public double[] TransformMatrix { get; set; }

        /// <summary>
        /// The page's per-point channels beyond x, y and pressure (time, tilt, width, ...): one entry
        /// per distinct name, kind, units and scale, in the order the document first has them.
        /// Written back as each stroke's channel group. Never null after a read.
        /// </summary>
        public List<PageChannel> Channels { get; set; }

        /// <summary>The channel named <paramref name="name"/> (the first of that name), or null.</summary>
        /// <param name="name">Its name, e.g. "T".</param>
        public PageChannel Channel(string name)
        {
            if (Channels == null) return null;
            foreach (PageChannel c in Channels)
                if (c.Name == name) return c;
            return null;
        }

        /// <summary>A page sharing this one's arrays (and its list of channels).</summary>
        public Page ShallowCopy() { return (Page)MemberwiseClone(); }

        /// <summary>The number of strokes.</summary>
        public int StrokeCount { get { return Tags == null ? 0 : Tags.Length; } }

        /// <summary>The number of containers, the body included.</summary>
        public int ContainerCount { get { return ContainerTag == null ? 0 : ContainerTag.Length; } }

        /// <summary>Stroke <paramref name="index"/>, a view into this page's arrays.</summary>
        /// <param name="index">0 to <see cref="StrokeCount"/> - 1.</param>
        public Stroke Stroke(int index)
        {
            if (index < 0 || index >= StrokeCount) throw new ArgumentOutOfRangeException("index");
            return new Stroke(this, index);
        }

        /// <summary>The strokes in document order.</summary>
        public IEnumerator<Stroke> GetEnumerator()
        {
            for (int i = 0; i < StrokeCount; i++) yield return new Stroke(this, i);
        }

        IEnumerator IEnumerable.GetEnumerator() { return GetEnumerator(); }

        /// <summary>An empty page: the body container and no strokes, ready to fill and write.</summary>
        public static Page Create()
        {
            return new Page
            {
                Points = new float[0], Pressure = new float[0], Verbs = new byte[0],
                Offsets = new long[] { 0 }, PressureOffsets = new long[] { 0 }, VerbOffsets = new long[] { 0 },
                Tags = new byte[0], StrokeContainer = new int[0], AttributeFlags = new byte[0],
                AttributeInt = new int[0], AttributeFraction = new float[0], StrokeTransform = new int[0],
                ContainerTag = new[] { 85 }, ContainerParent = new[] { -1 }, ContainerTransform = new[] { -1 },
                ContainerAttributeFlags = new byte[] { 0 }, ContainerAttributeInt = new[] { 0 },
                ContainerAttributeFraction = new[] { 0f }, TransformOwn = new float[0], TransformMatrix = new double[0],
                Channels = new List<PageChannel>(),
            };
        }
    }
}
