using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Text;

namespace Orvel
{
    /// <summary>Managed arrays pinned for the length of one native call; Dispose lets them go.</summary>
    internal sealed class Pins : IDisposable
    {
        private readonly List<GCHandle> handles_ = new List<GCHandle>(32);

        /// <summary>The address of the array's first element; null for a null or empty array (no values).</summary>
        public IntPtr Pin(Array a)
        {
            if (a == null || a.Length == 0) return IntPtr.Zero;
            var h = GCHandle.Alloc(a, GCHandleType.Pinned);
            handles_.Add(h);
            return h.AddrOfPinnedObject();
        }

        /// <summary>The string as NUL-terminated UTF-8, pinned.</summary>
        public IntPtr Utf8(string s)
        {
            byte[] text = Encoding.UTF8.GetBytes(s ?? "");
            var z = new byte[text.Length + 1];
            Buffer.BlockCopy(text, 0, z, 0, text.Length);
            var h = GCHandle.Alloc(z, GCHandleType.Pinned);
            handles_.Add(h);
            return h.AddrOfPinnedObject();
        }

        /// <summary>A struct array pinned (blittable structs only).</summary>
        public IntPtr PinStructs<T>(T[] a) where T : struct
        {
            return Pin(a);
        }

        public void Dispose()
        {
            foreach (var h in handles_) h.Free();
            handles_.Clear();
        }
    }
}
