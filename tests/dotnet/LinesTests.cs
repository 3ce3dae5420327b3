// The line sink as the binding sets it: every setting is taken by the library,
// and the default comes back.
using NUnit.Framework;

namespace Orvel.Tests
{
    [TestFixture]
    public class LinesTests
    {
        [Test]
        public void EverySettingIsTakenAndTheDefaultComesBack()
        {
            var seen = new System.Collections.Generic.List<string>();
            OrvelLines.SetHandler(seen.Add);
            OrvelLines.SetHandler(line => seen.Add(line.ToUpperInvariant()));
            OrvelLines.Discard();
            OrvelLines.ToStandardOutput();
            Assert.Throws<System.ArgumentNullException>(() => OrvelLines.SetHandler(null));
            // The bulk interface prints nothing, whatever the sink.
            OrvelLines.SetHandler(seen.Add);
            using (var reader = new OrvelPageReader()) Assert.Throws<OrvelException>(() => reader.Read(new byte[] { 1 }));
            OrvelLines.ToStandardOutput();
            CollectionAssert.IsEmpty(seen);
        }
    }
}
