// The C# binding's misuse cases, on the simulated VorkalLib:  mono VorkalTests.exe SIMULATOR
// (VORKAL_SIM_SCENARIO: examples/scenarios/every-feature.json). Each public function's misuse
// throws before the C call, an exception of a callback stays in the binding, and every field of
// the C records reaches the host. Exit status 0 when every check holds.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using Vorkal;
using Vorkal.Native;

static class Tests
{
    static int failures;

    static void Check(bool condition, string what)
    {
        if (!condition) { Console.Error.WriteLine("check failed: " + what); ++failures; }
    }

    // Runs `call`, which must throw an exception of type T (not a subclass of it).
    static void Throws<T>(string what, Action call) where T : Exception
    {
        try
        {
            call();
            Check(false, what + ": nothing thrown, " + typeof(T).Name + " wanted");
        }
        catch (Exception e)
        {
            Check(e.GetType() == typeof(T), what + ": " + e.GetType().Name + " thrown, " + typeof(T).Name + " wanted: " + e.Message);
        }
    }

    // Standard error while `call` runs.
    static string ErrorOutput(Action call)
    {
        TextWriter saved = Console.Error;
        var captured = new StringWriter();
        Console.SetError(captured);
        try { call(); }
        finally { Console.SetError(saved); }
        return captured.ToString();
    }

    static void ThrowingCallbacksStayInTheBinding(string simulator)
    {
        var raised = new List<CallbackExceptionEventArgs>();
        EventHandler<CallbackExceptionEventArgs> subscriber = (sender, e) => raised.Add(e);
        Library.SetLogHandler(line => { throw new InvalidOperationException("the host's handler failed on: " + line); });
        string written = ErrorOutput(() => Library.LogInfo("a line for a failing handler"));
        Check(written.Contains("Exception ignored in the log handler of Vorkal: System.InvalidOperationException: " +
                               "the host's handler failed on: "), "the handler's exception is on standard error: " + written);
        Check(written.Contains("|Info| a line for a failing handler"), "with the line it failed on");

        Library.CallbackException += subscriber;
        try
        {
            // The library's own line, logged deep in a failed open: the open's failure comes out, not the handler's.
            Library.SetRuntimePath(simulator + ".missing");
            written = ErrorOutput(() => Throws<VorkalException>("a failed open with a failing log handler", () => new Wrapper()));
            Check(raised.Count > 0 && raised.All(e => e.Callback == "log handler" && e.Exception is InvalidOperationException),
                  "the subscriber got each exception of the handler");
            Check(written.Contains("Exception ignored in the log handler"), "standard error got them too");

            Library.CallbackException += (sender, e) => { throw new ApplicationException("a subscriber that fails"); };
            written = ErrorOutput(() => Library.LogError("again"));
            Check(written.Contains("Exception ignored in a CallbackException subscriber: System.ApplicationException"),
                  "a failing subscriber is written to standard error: " + written);
        }
        finally
        {
            Library.SetLogHandler(null);
        }
        Library.SetRuntimePath(simulator);
    }

    // Every struct of Vorkal.Native against vorkal.h: the C program VORKAL_RECORD_LAYOUT prints each
    // record ("record <name> <Python class> <C# struct> <size>") and each of its fields ("field
    // <name> <offset> <size>"); the struct must marshal to the same size with each field, in
    // PascalCase, at the same offset, and have no other field.
    static void EveryRecordIsLaidOutAsInC()
    {
        var program = new System.Diagnostics.Process();
        program.StartInfo = new System.Diagnostics.ProcessStartInfo(Environment.GetEnvironmentVariable("VORKAL_RECORD_LAYOUT"))
        {
            UseShellExecute = false, RedirectStandardOutput = true,
        };
        program.Start();
        string[] lines = program.StandardOutput.ReadToEnd().Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries);
        program.WaitForExit();
        Check(program.ExitCode == 0, "the layout program ran");
        Type record = null;
        int compared = 0, fields = 0;
        foreach (string line in lines.Concat(new[] { "record end void void 0" }))
        {
            string[] words = line.Split(' ');
            if (words[0] == "record")
            {
                if (record != null)
                    Check(record.GetFields(BindingFlags.Public | BindingFlags.Instance).Length == fields,
                          record.Name + " has " + fields + " fields, as in C");
                record = null;
                if (words[3] == "void") continue;
                record = typeof(Api).Assembly.GetType("Vorkal.Native." + words[3]);
                Check(record != null, "a struct " + words[3] + " for vorkal_" + words[1]);
                if (record == null) continue;
                Check(Marshal.SizeOf(record) == int.Parse(words[4]),
                      words[3] + ": " + Marshal.SizeOf(record) + " bytes, " + words[4] + " in C");
                fields = 0;
                ++compared;
            }
            else if (record != null)
            {
                string name = string.Concat(words[1].Split('_').Select(part => char.ToUpperInvariant(part[0]) + part.Substring(1)));
                ++fields;
                if (record.GetField(name) == null) { Check(false, record.Name + " lacks " + name); continue; }
                Check((int)Marshal.OffsetOf(record, name) == int.Parse(words[2]),
                      record.Name + "." + name + " at " + Marshal.OffsetOf(record, name) + ", at " + words[2] + " in C");
            }
        }
        Check(compared >= 18, compared + " structs compared");
    }

    // Every generated function of the operations table as the C program VORKAL_OPERATION_CALLS
    // calls it, one line each: "operation <C name> <name> <shape> <record> <in> <result>", split
    // into its words.
    static List<string[]> GeneratedOperations(string simulator)
    {
        var program = new System.Diagnostics.Process();
        program.StartInfo = new System.Diagnostics.ProcessStartInfo(Environment.GetEnvironmentVariable("VORKAL_OPERATION_CALLS"),
                                                                    "\"" + simulator + "\"")
        {
            UseShellExecute = false, RedirectStandardOutput = true,
        };
        program.Start();
        string[] lines = program.StandardOutput.ReadToEnd().Split('\n').Where(l => l.StartsWith("operation ")).ToArray();
        program.WaitForExit();
        Check(program.ExitCode == 0 && lines.Length >= 12, "the C program made its calls: " + lines.Length);
        return lines.Select(l => l.Split(' ')).ToList();
    }

    // Calls the generated method of Vorkal.Wrapper of one such line by its shape: on adapter
    // `adapter` and, for a display's shape, display `display`, with its record's default request;
    // what the method throws is thrown as it was.
    static void CallGenerated(Wrapper wrapper, string[] words, uint adapter, uint display)
    {
        string name = words[2], shape = words[3], record = words[4];
        var arguments = new List<object> { adapter };
        if (shape == "DisplayRecord" || shape == "Display") arguments.Add(display);
        if (record != "void") arguments.Add(Activator.CreateInstance(typeof(Api).Assembly.GetType("Vorkal.Native." + record)));
        MethodInfo method = typeof(Wrapper).GetMethod(name, arguments.Select(a => a is uint ? typeof(uint) : a.GetType().MakeByRefType()).ToArray());
        if (method == null) { Check(false, "no method Wrapper." + name); return; }
        try { method.Invoke(wrapper, arguments.ToArray()); }
        catch (TargetInvocationException e)
        {
            System.Runtime.ExceptionServices.ExceptionDispatchInfo.Capture(e.InnerException).Throw();
        }
    }

    // Every generated method of Vorkal.Wrapper called once, as the C program calls every generated
    // function: in the same order, on adapter 0 and its first display of the example scenario,
    // with each record's default request; each must meet the C call's result.
    static void EveryGeneratedMethodMeetsTheCResult(List<string[]> operations)
    {
        var wrapper = new Wrapper();
        Check(wrapper.Adapters.Count > 0, "the adapters are listed first");
        uint display = wrapper.Displays.First(d => d.AdapterIndex == 0).TargetId;
        foreach (string[] words in operations)
        {
            int wanted = int.Parse(words[6]);
            int met = 0;
            try { CallGenerated(wrapper, words, 0, display); }
            catch (VorkalException e) { met = (int)e.Result; }
            Check(met == wanted, "Wrapper." + words[2] + ": result " + met + ", " + wanted + " in C");
        }
        wrapper.Dispose();
    }

    static void EveryFieldReachesTheHost()
    {
        // The records a host passes and gets: every field of each public, and settable.
        foreach (Type record in typeof(Api).Assembly.GetTypes().Where(t => t.IsValueType && !t.IsEnum && t.Namespace == "Vorkal.Native"))
        {
            Check(record.IsPublic, record.Name + " is public");
            foreach (FieldInfo field in record.GetFields(BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic))
                Check(field.IsPublic && !field.IsInitOnly, record.Name + "." + field.Name + " is a public field a host may set");
        }
        var pairs = new[] { Tuple.Create(typeof(AdapterRecord), typeof(Adapter)), Tuple.Create(typeof(DisplayRecord), typeof(Display)) };
        foreach (var pair in pairs)
        {
            foreach (FieldInfo field in pair.Item1.GetFields())
            {
                string name = field.Name == "HasName" ? "Name" : field.Name == "HasDriverVersion" ? "DriverVersion" : field.Name;
                if (name == "Size") continue;
                Check(pair.Item2.GetProperty(name) != null, pair.Item2.Name + " has no " + name);
            }
        }
    }

    static int Main(string[] args)
    {
        if (args.Length != 1) { Console.Error.WriteLine("usage: VorkalTests.exe SIMULATOR"); return 2; }
        string simulator = args[0];

        ThrowingCallbacksStayInTheBinding(simulator);
        EveryRecordIsLaidOutAsInC();
        List<string[]> operations = GeneratedOperations(simulator);
        EveryGeneratedMethodMeetsTheCResult(operations);
        EveryFieldReachesTheHost();

        // Texts: null, or a zero character that would end the text early, never reach the C call.
        var library = new Dictionary<string, Action>
        {
            { "SetRuntimePath", () => {
                Throws<ArgumentNullException>("SetRuntimePath(null)", () => Library.SetRuntimePath(null));
                Throws<ArgumentException>("SetRuntimePath with a zero character", () => Library.SetRuntimePath(simulator + "\0.x"));
            } },
            { "LogInfo", () => Throws<ArgumentNullException>("LogInfo(null)", () => Library.LogInfo(null)) },
            { "LogError", () => Throws<ArgumentException>("LogError with a zero character", () => Library.LogError("cut\0short")) },
            { "SetLogFilePath", () => Throws<ArgumentNullException>("SetLogFilePath(null)", () => Library.SetLogFilePath(null)) },
            // null is the handler's removal; a handler that throws is ThrowingCallbacksStayInTheBinding's.
            { "SetLogHandler", () => { } },
        };
        foreach (var cases in library.Values) cases();
        // Every function of Library that takes arguments has its cases above.
        foreach (MethodInfo function in typeof(Library).GetMethods(BindingFlags.Public | BindingFlags.Static))
            if (!function.IsSpecialName && function.GetParameters().Length > 0)
                Check(library.ContainsKey(function.Name), "no misuse case for Library." + function.Name);

        Library.SetRuntimePath(simulator);
        var wrapper = new Wrapper();
        var adapters = wrapper.Adapters;
        var displays = wrapper.Displays;
        uint a = adapters[0].AdapterIndex, d = displays[0].TargetId;

        PowerOptimizationSettings caps = wrapper.GetPowerOptimizationCaps(a);
        Check(caps.Fbc && caps.Psr && caps.Dpst && !caps.Lrr && caps.Drrs && caps.Lace, "the six features, DRRS among them: " + caps);
        Check(Enum.GetNames(typeof(PowerFeature)).SequenceEqual(new[] { "None", "Fbc", "Psr", "Dpst", "Lrr", "Lace" }),
              "PowerFeature keeps the vendor's five flags");
        Check(Library.VendorLibraryLoadedFile.Length > 0, "the loaded file is named");

        // Enumeration arguments that are none of their members.
        var scaling = wrapper.CurrentScaling(a, d);
        Throws<ArgumentOutOfRangeException>("PowerSetting: feature", () => wrapper.PowerSetting(a, (PowerFeature)32));
        Throws<ArgumentOutOfRangeException>("PowerSetting: source", () => wrapper.PowerSetting(a, PowerFeature.Psr, true, (PowerSource)2));
        Throws<ArgumentOutOfRangeException>("PowerSetting: plan", () => wrapper.PowerSetting(a, PowerFeature.Psr, null, PowerSource.Ac, (PowerPlan)(-1)));
        Throws<ArgumentOutOfRangeException>("Dpst: request type", () => wrapper.Dpst(a, (DpstRequestType)4, 5));
        Throws<ArgumentOutOfRangeException>("SetCurrentScaling: type", () => wrapper.SetCurrentScaling(a, d, (ScalingType)32));
        Throws<ArgumentOutOfRangeException>("SetOutputFormat: bpc", () => wrapper.SetOutputFormat(a, d, (OutputBpc)1));
        Throws<ArgumentOutOfRangeException>("SetOutputFormat: encoding", () => wrapper.SetOutputFormat(a, d, OutputBpc.ColorDepthFlag1, (OutputEncoding)3));
        Check(wrapper.CurrentScaling(a, d).ScalingType == scaling.ScalingType, "a refused scaling changed nothing");

        // Every public member of a disposed Wrapper.
        wrapper.Dispose();
        wrapper.Dispose(); // a second Dispose does nothing
        var disposed = new Dictionary<string, Action>
        {
            { "Adapters", () => { var x = wrapper.Adapters; } },
            { "Displays", () => { var x = wrapper.Displays; } },
            { "PowerSetting", () => wrapper.PowerSetting(a, PowerFeature.Psr) },
            { "Dpst", () => wrapper.Dpst(a) },
            { "Lace", () => wrapper.Lace(a) },
            { "SupportedScaling", () => wrapper.SupportedScaling(a, d) },
            { "CurrentScaling", () => wrapper.CurrentScaling(a, d) },
            { "OutputFormat", () => wrapper.OutputFormat(a, d) },
            { "SetOutputFormat", () => wrapper.SetOutputFormat(a, d, OutputBpc.ColorDepthFlag1) },
            { "ResetOutputFormat", () => wrapper.ResetOutputFormat(a, d) },
            { "Video", () => wrapper.Video(a, new VideoSettingsRequest()) },
            { "CloseVorkalLibraryHandle", () => wrapper.CloseVorkalLibraryHandle() },
        };
        // and every method generated from the operations table, by its shape.
        foreach (string[] words in operations)
            disposed[words[2]] = () => CallGenerated(wrapper, words, a, d);
        foreach (var call in disposed)
            Throws<ObjectDisposedException>("disposed Wrapper: " + call.Key, call.Value);
        var members = typeof(Wrapper).GetMembers(BindingFlags.Public | BindingFlags.Instance | BindingFlags.DeclaredOnly)
                          .Where(m => (m is MethodInfo && !((MethodInfo)m).IsSpecialName) || m is PropertyInfo)
                          .Select(m => m.Name).Where(n => n != "Dispose").Distinct();
        foreach (string name in members)
            Check(disposed.ContainsKey(name), "no case for a disposed Wrapper's " + name);

        Console.WriteLine(failures == 0 ? "every check passed" : failures + " checks failed");
        return failures == 0 ? 0 : 1;
    }
}
