using System;
using System.Runtime.InteropServices;

namespace Orvel
{
    /// <summary>Owns a native page reader; frees it exactly once, by Dispose or by the finaliser.</summary>
    internal sealed class ReaderHandle : SafeHandle
    {
        private ReaderHandle() : base(IntPtr.Zero, true) { }

        public override bool IsInvalid { get { return handle == IntPtr.Zero; } }

        protected override bool ReleaseHandle()
        {
            NativeMethods.orvel_page_reader_free(handle);
            return true;
        }
    }

    /// <summary>Owns a native page writer; frees it exactly once, by Dispose or by the finaliser.</summary>
    internal sealed class WriterHandle : SafeHandle
    {
        private WriterHandle() : base(IntPtr.Zero, true) { }

        public override bool IsInvalid { get { return handle == IntPtr.Zero; } }

        protected override bool ReleaseHandle()
        {
            NativeMethods.orvel_page_writer_free(handle);
            return true;
        }
    }

    /// <summary>Owns a native geometry handle; frees it exactly once, by Dispose or by the finaliser.</summary>
    internal sealed class GeometryHandle : SafeHandle
    {
        private GeometryHandle() : base(IntPtr.Zero, true) { }

        public override bool IsInvalid { get { return handle == IntPtr.Zero; } }

        protected override bool ReleaseHandle()
        {
            NativeMethods.orvel_geometry_free(handle);
            return true;
        }
    }

    /// <summary>Owns a native incremental reader; frees it exactly once, by Dispose or by the finaliser.</summary>
    internal sealed class IncrementalHandle : SafeHandle
    {
        private IncrementalHandle() : base(IntPtr.Zero, true) { }

        public override bool IsInvalid { get { return handle == IntPtr.Zero; } }

        protected override bool ReleaseHandle()
        {
            NativeMethods.orvel_incremental_reader_free(handle);
            return true;
        }
    }
}
