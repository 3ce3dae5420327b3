using System;
using System.Runtime.InteropServices;

namespace Orvel
{
    /// <summary>A box; an empty one (a stroke without points) has MinX greater than MaxX.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct GeometryBox
    {
        /// <summary>The left edge.</summary>
        public double MinX;
        /// <summary>The top edge.</summary>
        public double MinY;
        /// <summary>The right edge.</summary>
        public double MaxX;
        /// <summary>The bottom edge.</summary>
        public double MaxY;

        /// <summary>Whether the box holds nothing.</summary>
        public bool IsEmpty { get { return MinX > MaxX; } }
    }

    /// <summary>A page made by a geometry operation, with the stroke of the input each of its strokes comes from.</summary>
    public sealed class GeometryResult
    {
        internal GeometryResult(Page page, long[] sourceStroke)
        {
            Page = page;
            SourceStroke = sourceStroke;
        }

        /// <summary>The page made (its channels carried along: interpolated where points are made).</summary>
        public Page Page { get; private set; }
        /// <summary>Per stroke of <see cref="Page"/>, the stroke of the input it comes from.</summary>
        public long[] SourceStroke { get; private set; }
    }

    /// <summary>
    /// Geometry on pages (OrvelGeometry.h): boxes, resampling, simplification, smoothing, erasing
    /// and hit tests, the same bits on every platform. Every operation carries pressure, verbs
    /// where they still hold, and the page's channels, and keeps attributes, transforms and
    /// containers. One native handle is kept and reused; one thread at a time per instance.
    /// </summary>
    public sealed class OrvelGeometry : IDisposable
    {
        private const int Transformed = 1;
        private const int Widths = 2;
        private readonly GeometryHandle handle_;

        /// <summary>Makes a geometry handle.</summary>
        /// <exception cref="OutOfMemoryException">The native handle could not be made.</exception>
        public OrvelGeometry()
        {
            handle_ = NativeMethods.orvel_geometry_new();
            if (handle_.IsInvalid) throw new OutOfMemoryException("orvel_geometry_new");
        }

        /// <summary>Frees the native handle.</summary>
        public void Dispose() { handle_.Dispose(); }

        /// <summary>The box of every stroke, and of the page in <paramref name="pageBox"/>.</summary>
        /// <param name="page">The page.</param>
        /// <param name="pageBox">The union of the strokes' boxes.</param>
        /// <param name="transformed">The points after each stroke's transform.</param>
        /// <param name="widths">Boxes grown by half of each stroke's width attribute.</param>
        public GeometryBox[] Bounds(Page page, out GeometryBox pageBox, bool transformed = false, bool widths = false)
        {
            GeometryBox box = default(GeometryBox);
            GeometryBox[] boxes = null;
            OnPage(page, (ref NativePage n, ref NativeChannels c) =>
            {
                IntPtr at;
                int status = NativeMethods.orvel_geometry_bounds(handle_, ref n, (transformed ? Transformed : 0) |
                                                                                   (widths ? Widths : 0),
                                                                 out at, out box);
                if (status == NativeMethods.Ok) boxes = Boxes(at, page.StrokeCount);
                return status;
            });
            pageBox = box;
            return boxes;
        }

        /// <summary>Each stroke resampled at <paramref name="spacing"/> (above 0) along its path.</summary>
        public GeometryResult Resample(Page page, double spacing)
        {
            return Operation(page, (ref NativePage n, ref NativeChannels c, out NativeGeometryPage r) =>
                                       NativeMethods.orvel_geometry_resample(handle_, ref n, ref c, spacing, out r));
        }

        /// <summary>Each stroke resampled to <paramref name="count"/> points spaced evenly along its path.</summary>
        public GeometryResult ResampleToCount(Page page, long count)
        {
            return Operation(page, (ref NativePage n, ref NativeChannels c, out NativeGeometryPage r) =>
                                       NativeMethods.orvel_geometry_resample_count(handle_, ref n, ref c, count, out r));
        }

        /// <summary>
        /// Ramer-Douglas-Peucker with tolerance <paramref name="epsilon"/>: every dropped point within
        /// epsilon of the kept polyline, the end points kept.
        /// </summary>
        public GeometryResult Simplify(Page page, double epsilon)
        {
            return Operation(page, (ref NativePage n, ref NativeChannels c, out NativeGeometryPage r) =>
                                       NativeMethods.orvel_geometry_simplify(handle_, ref n, ref c, epsilon, out r));
        }

        /// <summary><paramref name="passes"/> passes moving each inner point <paramref name="amount"/> of the way to its neighbours' middle (0 changes nothing).</summary>
        public GeometryResult Smooth(Page page, double amount, int passes = 1)
        {
            return Operation(page, (ref NativePage n, ref NativeChannels c, out NativeGeometryPage r) =>
                                       NativeMethods.orvel_geometry_smooth(handle_, ref n, ref c, amount, passes, out r));
        }

        /// <summary>
        /// Erases with a round eraser of <paramref name="radius"/> moved along <paramref name="path"/>
        /// (x and y interleaved): each stroke it touches is cut into the pieces outside it.
        /// </summary>
        public GeometryResult Erase(Page page, double[] path, double radius, bool transformed = false)
        {
            if (path == null) throw new ArgumentNullException("path");
            return Operation(page, (ref NativePage n, ref NativeChannels c, out NativeGeometryPage r) =>
                                       NativeMethods.orvel_geometry_erase(handle_, ref n, ref c, path, path.Length / 2,
                                                                          radius, transformed ? Transformed : 0,
                                                                          IntPtr.Zero, out r));
        }

        /// <summary>The strokes with a point of their path within <paramref name="distance"/> of (x, y).</summary>
        public long[] HitPoint(Page page, double x, double y, double distance, bool transformed = false)
        {
            return Hits(page, (ref NativePage n, out IntPtr at, out long count) =>
                                  NativeMethods.orvel_geometry_hit_point(handle_, ref n, x, y, distance,
                                                                         transformed ? Transformed : 0, IntPtr.Zero,
                                                                         out at, out count));
        }

        /// <summary>The strokes whose path crosses or lies in the rectangle.</summary>
        public long[] HitRect(Page page, GeometryBox rect, bool transformed = false)
        {
            return Hits(page, (ref NativePage n, out IntPtr at, out long count) =>
                                  NativeMethods.orvel_geometry_hit_rect(handle_, ref n, rect.MinX, rect.MinY, rect.MaxX,
                                                                        rect.MaxY, transformed ? Transformed : 0,
                                                                        IntPtr.Zero, out at, out count));
        }

        /// <summary>The strokes inside the polygon (x and y interleaved; even-odd rule), wholly or partly.</summary>
        public long[] HitLasso(Page page, double[] polygon, bool wholly, bool transformed = false)
        {
            if (polygon == null) throw new ArgumentNullException("polygon");
            return Hits(page, (ref NativePage n, out IntPtr at, out long count) =>
                                  NativeMethods.orvel_geometry_hit_lasso(handle_, ref n, polygon, polygon.Length / 2,
                                                                         wholly ? 0 : 1, transformed ? Transformed : 0,
                                                                         IntPtr.Zero, out at, out count));
        }

        private delegate int PageCall(ref NativePage page, ref NativeChannels channels);
        private delegate int OperationCall(ref NativePage page, ref NativeChannels channels, out NativeGeometryPage result);
        private delegate int HitCall(ref NativePage page, out IntPtr strokes, out long count);

        private GeometryResult Operation(Page page, OperationCall call)
        {
            GeometryResult result = null;
            OnPage(page, (ref NativePage n, ref NativeChannels c) =>
            {
                NativeGeometryPage r;
                int status = call(ref n, ref c, out r);
                if (status != NativeMethods.Ok) return status;
                var made = new Page();
                PageMarshal.CopyInto(ref r.Page, made);
                if (r.Channels != IntPtr.Zero)
                {
                    var channels = (NativeChannels)Marshal.PtrToStructure(r.Channels, typeof(NativeChannels));
                    made.Channels = PageMarshal.CopyChannels(ref channels, r.Page.StrokeCount);
                }
                else
                {
                    made.Channels = new System.Collections.Generic.List<PageChannel>();
                }
                result = new GeometryResult(made, PageMarshal.Copy(r.SourceStroke, checked((int)r.Page.StrokeCount),
                                                                   (long[])null));
                return status;
            });
            return result;
        }

        private long[] Hits(Page page, HitCall call)
        {
            long[] hits = null;
            OnPage(page, (ref NativePage n, ref NativeChannels c) =>
            {
                IntPtr at;
                long count;
                int status = call(ref n, out at, out count);
                if (status == NativeMethods.Ok) hits = PageMarshal.Copy(at, checked((int)count), (long[])null);
                return status;
            });
            return hits;
        }

        private void OnPage(Page page, PageCall call)
        {
            if (page == null) throw new ArgumentNullException("page");
            if (handle_.IsClosed) throw new ObjectDisposedException("OrvelGeometry");
            using (var pins = new Pins())
            {
                NativePage n = PageMarshal.Describe(page, pins);
                NativeChannels c = PageMarshal.DescribeChannels(page, pins);
                int status = call(ref n, ref c);
                if (status != NativeMethods.Ok)
                {
                    string message = NativeMethods.Utf8(NativeMethods.orvel_geometry_message(handle_));
                    if (status == NativeMethods.NoMemory) throw new OutOfMemoryException(message);
                    throw new OrvelException(message, (OrvelErrorKind)status, -1, false);
                }
            }
        }

        private static GeometryBox[] Boxes(IntPtr at, int n)
        {
            var boxes = new GeometryBox[n];
            int stride = Marshal.SizeOf(typeof(GeometryBox));
            for (int i = 0; i < n; i++)
                boxes[i] = (GeometryBox)Marshal.PtrToStructure(new IntPtr(at.ToInt64() + (long)i * stride), typeof(GeometryBox));
            return boxes;
        }
    }
}
