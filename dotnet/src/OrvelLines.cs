using System;
using System.Runtime.InteropServices;

namespace Orvel
{
    /// <summary>
    /// Where the native library's output lines go (<c>orvel_set_line_sink</c> of OrvelLines.h): by
    /// default to the process's standard output. The bulk page reader and writer print nothing;
    /// the lines come from the library's pull parser and serializer, which other hosts in the same
    /// process may use.
    /// </summary>
    /// <remarks>
    /// One setting for the whole process. Set it before the first parser or serializer is made;
    /// setting it again is safe from any thread. The handler may be called from several threads at
    /// once when objects on different contexts are used on them.
    /// </remarks>
    public static class OrvelLines
    {
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        private delegate void NativeSink(IntPtr user, IntPtr text, UIntPtr length);

        [DllImport("orvel", CallingConvention = CallingConvention.Cdecl)]
        private static extern int orvel_set_line_sink(NativeSink sink, IntPtr user);

        [DllImport("orvel", CallingConvention = CallingConvention.Cdecl, EntryPoint = "orvel_set_line_sink")]
        private static extern int orvel_set_line_sink_pointer(IntPtr sink, IntPtr user);

        [DllImport("orvel", CallingConvention = CallingConvention.Cdecl)]
        private static extern void orvel_line_sink_stdout(IntPtr user, IntPtr text, UIntPtr length);

        private static readonly object Gate = new object();
        // The delegate the library holds: kept reachable for as long as it may be called, since a
        // line being printed on another thread as the sink changes may still reach the one before.
        private static readonly NativeSink[] held_ = new NativeSink[2];

        /// <summary>Sends every line printed from now on to <paramref name="handler"/>, as text with its line end.</summary>
        /// <param name="handler">Receives each line; it must not throw.</param>
        /// <exception cref="ArgumentNullException"><paramref name="handler"/> is null (use <see cref="Discard"/>).</exception>
        public static void SetHandler(Action<string> handler)
        {
            if (handler == null) throw new ArgumentNullException("handler");
            NativeSink sink = (user, text, length) =>
            {
                try
                {
                    var bytes = new byte[(int)length.ToUInt64()];
                    Marshal.Copy(text, bytes, 0, bytes.Length);
                    handler(System.Text.Encoding.UTF8.GetString(bytes));
                }
                catch (Exception)
                {
                    // An exception must not unwind through the native library.
                }
            };
            Set(sink);
        }

        /// <summary>Drops every line printed from now on.</summary>
        public static void Discard()
        {
            lock (Gate) Check(orvel_set_line_sink_pointer(IntPtr.Zero, IntPtr.Zero));
        }

        /// <summary>Sends the lines to standard output again, as by default.</summary>
        public static void ToStandardOutput()
        {
            Set(orvel_line_sink_stdout);
        }

        private static void Set(NativeSink sink)
        {
            lock (Gate)
            {
                Check(orvel_set_line_sink(sink, IntPtr.Zero));
                held_[1] = held_[0];
                held_[0] = sink;
            }
        }

        private static void Check(int status)
        {
            if (status != 0) throw new OutOfMemoryException("orvel_set_line_sink");
        }
    }
}
