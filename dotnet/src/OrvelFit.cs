using System;
using System.Runtime.InteropServices;

namespace Orvel
{
    /// <summary>
    /// The map from a page's points (1/16 units from 0 to 4095.9375) to real coordinates:
    /// source = <see cref="Scale"/> × point + (<see cref="Tx"/>, <see cref="Ty"/>), the scale a
    /// power of two (the library's coordinate fit, as <c>orvel from-inkml</c> chooses it).
    /// </summary>
    public struct OrvelFit
    {
        internal OrvelFit(NativeFit f) : this()
        {
            Exponent = f.Exponent;
            Scale = f.Scale;
            Tx = f.Tx;
            Ty = f.Ty;
            Step = f.Step;
        }

        /// <summary>k: one code step of a point is 2^(k-4) source units.</summary>
        public int Exponent { get; private set; }
        /// <summary>2^k.</summary>
        public double Scale { get; private set; }
        /// <summary>The x offset.</summary>
        public double Tx { get; private set; }
        /// <summary>The y offset.</summary>
        public double Ty { get; private set; }
        /// <summary>2^(k-4): every point comes back within half of it.</summary>
        public double Step { get; private set; }

        /// <summary>The finest map that holds every point of <paramref name="xy"/>.</summary>
        /// <param name="xy">Points, x and y interleaved (finite).</param>
        /// <param name="resolution">The source's own step where known (the map may then be coarser, up to it), else 0.</param>
        /// <exception cref="ArgumentNullException"><paramref name="xy"/> is null.</exception>
        /// <exception cref="OrvelException">A point is not finite, or the ink spans more than any map holds.</exception>
        public static OrvelFit Of(double[] xy, double resolution = 0)
        {
            if (xy == null) throw new ArgumentNullException("xy");
            if (xy.Length % 2 != 0) throw PageMarshal.BadArgument("xy holds an odd number of values");
            var f = new NativeFit { StructSize = Marshal.SizeOf(typeof(NativeFit)) };
            int status = NativeMethods.orvel_page_fit(xy, xy.Length / 2, resolution, ref f);
            if (status != NativeMethods.Ok)
                throw new OrvelException(status == NativeMethods.TooLarge
                                             ? "the points span more than a transform of 32-bit floats holds"
                                             : "the points are not all finite, or the resolution is not",
                                         (OrvelErrorKind)status, -1, false);
            return new OrvelFit(f);
        }
    }
}
