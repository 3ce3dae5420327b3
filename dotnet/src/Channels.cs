using System;

namespace Orvel
{
    /// <summary>How a channel's values are stored.</summary>
    public enum ChannelKind
    {
        /// <summary>32-bit integers (time in ticks, values at the source's last digit).</summary>
        Int32 = 1,
        /// <summary>32-bit floats.</summary>
        Float32 = 2,
    }

    /// <summary>
    /// One per-point channel of a page beyond x, y and pressure (time "T", tilt "OTx"/"OTy", width
    /// "W", any named channel): a value means (origin + raw) × scale in <see cref="Units"/>.
    /// </summary>
    /// <remarks>
    /// Stroke i's values are those from <c>Offsets[i]</c> to <c>Offsets[i + 1] - 1</c>: none for a
    /// stroke without the channel, else one per point. A page holds one entry per distinct name,
    /// kind, units and scale.
    /// </remarks>
    public sealed class PageChannel
    {
        /// <summary>Its name (UTF-8 in the document, 1 to 63 bytes).</summary>
        public string Name { get; set; }
        /// <summary>Its units ("" for none; "s" for time).</summary>
        public string Units { get; set; }
        /// <summary>How its values are stored; <see cref="IntValues"/> or <see cref="FloatValues"/> holds them.</summary>
        public ChannelKind Kind { get; set; }
        /// <summary>The length of one raw step in <see cref="Units"/> (finite, above 0).</summary>
        public double Scale { get; set; }
        /// <summary>The values of an <see cref="ChannelKind.Int32"/> channel, strokes in order (else null).</summary>
        public int[] IntValues { get; set; }
        /// <summary>The values of a <see cref="ChannelKind.Float32"/> channel, strokes in order (else null).</summary>
        public float[] FloatValues { get; set; }
        /// <summary>Per stroke and one more: the run of each stroke's values.</summary>
        public long[] Offsets { get; set; }
        /// <summary>Per stroke, the origin of its raw values (for time, the stroke's start in ticks; 0 for floats).</summary>
        public long[] Origins { get; set; }

        /// <summary>Value <paramref name="k"/> of stroke <paramref name="stroke"/> as a quantity: (origin + raw) × scale.</summary>
        /// <param name="stroke">The stroke.</param>
        /// <param name="k">The point of the stroke.</param>
        public double Real(int stroke, int k)
        {
            long at = Offsets[stroke] + k;
            if (at >= Offsets[stroke + 1]) throw new ArgumentOutOfRangeException("k");
            return Kind == ChannelKind.Int32 ? (Origins[stroke] + (double)IntValues[at]) * Scale
                                             : FloatValues[at] * Scale;
        }

        /// <summary>Whether stroke <paramref name="stroke"/> has values in this channel.</summary>
        /// <param name="stroke">The stroke.</param>
        public bool Covers(int stroke) { return Offsets[stroke + 1] > Offsets[stroke]; }
    }
}
