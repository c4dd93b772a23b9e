// What a call through the C# binding costs, for python/bench/call_cost.py to set beside the C
// call:  mono VorkalCallCost.exe SIMULATOR SECONDS   (VORKAL_SIM_SCENARIO: every-feature.json).
// Prints "name nanoseconds-per-call" per call, as capi/tests/CallCost.c does, the median of five
// runs; the simulator runs in its fast mode. Not a test: nothing is judged.
using System;
using System.Diagnostics;
using System.Linq;
using System.Runtime.InteropServices;
using Vorkal;

static class CallCost
{
    [DllImport("libdl.so.2")] static extern IntPtr dlopen(string file, int mode);
    [DllImport("libdl.so.2")] static extern IntPtr dlsym(IntPtr module, string name);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate void FastMode(int on);

    static double Cost(Action call, double seconds)
    {
        var perCall = new double[5];
        for (int run = 0; run < perCall.Length; ++run)
        {
            var watch = Stopwatch.StartNew();
            long calls = 0;
            do
            {
                for (int i = 0; i < 100; ++i) call();
                calls += 100;
            } while (watch.Elapsed.TotalSeconds < seconds / perCall.Length);
            perCall[run] = watch.Elapsed.TotalSeconds * 1e9 / calls;
        }
        return perCall.OrderBy(x => x).ElementAt(perCall.Length / 2);
    }

    static int Main(string[] args)
    {
        double seconds = double.Parse(args[1], System.Globalization.CultureInfo.InvariantCulture);
        Library.SetRuntimePath(args[0]);
        using (var wrapper = new Wrapper())
        {
            var adapters = wrapper.Adapters;
            var displays = wrapper.Displays;
            // The simulator the loader loaded (RTLD_NOW: the same module again).
            IntPtr fast = dlsym(dlopen(args[0], 2), "vklsim_set_fast_mode");
            ((FastMode)Marshal.GetDelegateForFunctionPointer(fast, typeof(FastMode)))(1);
            for (int warm = 0; warm < 1000; ++warm) wrapper.CurrentScaling(0, 4352);
            Console.WriteLine("get_current_scaling {0:F1}", Cost(() => wrapper.CurrentScaling(0, 4352), seconds / 2));
            Console.WriteLine("get_adapters_info {0:F1}", Cost(() => { var list = wrapper.Adapters; }, seconds / 2));
        }
        return 0;
    }
}
