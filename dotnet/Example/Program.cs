// Lists the adapters and displays, and reads and changes one feature of each kind, on the
// simulated VorkalLib:  mono VorkalExample.exe SIMULATOR   (VORKAL_SIM_SCENARIO names the
// scenario: examples/scenarios/every-feature.json). Exit status 0 when every check holds.
using System;
using Vorkal;

static class Program
{
    static int failures;

    static void Check(bool condition, string what)
    {
        if (!condition) { Console.Error.WriteLine("check failed: " + what); ++failures; }
    }

    static int Main(string[] args)
    {
        if (args.Length == 3 && args[0] == "profile-copy")
        {
            // A step of the round trip of one profile through every language (dotnet/run-tests.sh).
            using (var profile = Profile.Load(args[1])) profile.Save(args[2]);
            return 0;
        }
        if (args.Length == 3 && args[0] == "profile-records")
        {
            // Likewise through the setting records, so what each setting names crosses as Named.
            using (var read = Profile.Load(args[1]))
            using (var copy = new Profile(read.Settings)) copy.Save(args[2]);
            return 0;
        }
        if (args.Length != 1) { Console.Error.WriteLine("usage: VorkalExample.exe SIMULATOR, or profile-copy|profile-records IN OUT"); return 2; }
        var lines = new System.Collections.Generic.List<string>();
        Library.SetLogHandler(lines.Add);
        Library.SetRuntimePath(args[0]);
        using (var wrapper = new Wrapper())
        {
            Check(Library.VendorLibrarySource == VendorLibrarySource.RuntimePath, "the simulator is loaded by its path");
            Check(Library.MissingEntries.Length == 0, "the simulator lacks no entry");
            Check(Library.LoadFailurePath == "", "no load failed");
            var adapters = wrapper.Adapters;
            foreach (var adapter in adapters)
                Console.WriteLine("adapter {0}: {1}, vendor 0x{2:X4} device 0x{3:X4}, driver {4}", adapter.AdapterIndex,
                                  adapter.Name, adapter.VendorId, adapter.DeviceId, adapter.DriverVersion);
            var displays = wrapper.Displays;
            foreach (var display in displays)
                Console.WriteLine("display {0} on adapter {1}, output type {2}", display.TargetId, display.AdapterIndex, display.DisplayOutputType);
            Check(adapters.Count == 2 && adapters[0].Name == "Simulated Integrated Graphics", "two adapters, named");
            Check(displays.Count >= 2, "two displays or more");
            uint a = adapters[0].AdapterIndex, d = displays[0].TargetId, other = displays[1].TargetId;

            var caps = wrapper.GetPowerOptimizationCaps(a);
            Console.WriteLine("power features: {0}", caps);
            Check(caps.Psr && caps.Drrs, "PSR and DRRS supported");
            wrapper.PowerSetting(a, PowerFeature.Psr, true);
            Check(wrapper.PowerSetting(a, PowerFeature.Psr), "PSR on after the change");

            wrapper.Dpst(a, DpstRequestType.SetLevel, 5);
            Check(wrapper.Dpst(a).DpstInfo.Level == 5, "DPST level 5 after the change");

            bool lace = wrapper.Lace(a);
            wrapper.Lace(a, !lace);
            Check(wrapper.Lace(a) == !lace, "LACE switched");
            var laceRequest = new Vorkal.Native.LaceSettingRequest(); // the operation as the C function has it
            wrapper.GetSetLace(a, ref laceRequest);
            Check((laceRequest.Enable != 0) == !lace, "GetSetLace reads what Lace switched to");

            Check((wrapper.SupportedScaling(a, d) & ScalingType.Centered) != 0, "centred scaling supported");
            wrapper.SetCurrentScaling(a, d, ScalingType.Centered);
            Check(wrapper.CurrentScaling(a, d).ScalingType == (uint)ScalingType.Centered, "centred scaling current");

            wrapper.SetOutputFormat(a, other, OutputBpc.ColorDepthFlag1);
            Check(wrapper.OutputFormat(a, other).OutputBpc == (int)OutputBpc.ColorDepthFlag1, "depth flag 1 current");
            wrapper.ResetOutputFormat(a, other);

            var video = new Vorkal.Native.VideoSettingsRequest { Setting = (int)VideoFeature.Sharpness };
            video = wrapper.Video(a, video);
            video.IsSet = 1;
            video.Sharpness.Value = 7;
            wrapper.Video(a, video);
            Check(wrapper.Video(a, new Vorkal.Native.VideoSettingsRequest { Setting = (int)VideoFeature.Sharpness }).Sharpness.Value == 7,
                  "sharpness 7 after the change");

            // A profile of one changed setting: applied, judged, and taken back.
            using (var captured = Profile.Capture(wrapper))
            {
                // Its document: back from its text and its file as the same text; a folder, a
                // FIFO-like nothing and a syntax error refused, each with its reason.
                string json = captured.ToJson();
                Check(json.Contains("\"Version\": 2") && json.Contains("\"scaling\""), "the document of the capture");
                using (var again = Profile.FromJson(json)) Check(again.ToJson() == json, "the document read back");
                string file = System.IO.Path.Combine(System.IO.Path.GetTempPath(), "vorkal-example-" + System.Diagnostics.Process.GetCurrentProcess().Id + ".json");
                captured.Save(file);
                using (var loaded = Profile.Load(file)) Check(loaded.ToJson() == json && loaded.Diff(captured).Count == 0, "the file read back");
                System.IO.File.Delete(file);
                string folder = System.IO.Path.GetTempPath().TrimEnd(System.IO.Path.DirectorySeparatorChar);
                foreach (var refused in new[] {
                    new { Call = (Action)(() => Profile.Load(folder).Dispose()), Detail = "cannot read " + folder + ": it is a folder" },
                    new { Call = (Action)(() => Profile.FromJson("{\n x").Dispose()), Detail = "(buffer): line 2, column 2: not JSON: unexpected 'x'" },
                    new { Call = (Action)(() => Profile.FromJson(new string('[', 65) + new string(']', 65)).Dispose()), Detail = "(buffer): nested more than 64 levels deep" },
                    new { Call = (Action)(() => captured.Save(folder)), Detail = "cannot write " + folder + ": it is a folder" } })
                {
                    try
                    {
                        refused.Call();
                        Check(false, refused.Detail + ": refused");
                    }
                    catch (VorkalException e)
                    {
                        Check(e.Result == Result.Document && e.Detail == refused.Detail, refused.Detail + ": " + e.Message);
                    }
                }

                Vorkal.Native.SettingRecord sharpness = default(Vorkal.Native.SettingRecord);
                foreach (var setting in captured.Settings)
                    if (sharpness.Size == 0 && setting.Kind == (int)SettingKind.Video && setting.VideoFeature == (int)VideoFeature.Sharpness)
                        sharpness = setting; // the first adapter's
                Check(sharpness.Size != 0, "the capture holds sharpness");
                var changed = sharpness;
                changed.Video.Sharpness.Value = sharpness.Video.Sharpness.Value + 3;
                // Kept before a driver update that changed the revision, it matches by the adapter's ids.
                var older = changed;
                older.RevisionId = changed.RevisionId + 1;
                using (var before = new Profile(new[] { older }))
                {
                    var differences = before.Diff(captured);
                    Check(differences.Count == 1 && differences[0].AdapterMatch == AdapterMatch.ByIds &&
                          differences[0].MatchDifferences == "revision " + older.RevisionId + " is now " + changed.RevisionId,
                          "an older revision matches by the ids: " + (differences.Count == 1 ? differences[0].MatchDifferences : ""));
                }
                using (var wanted = new Profile(new[] { changed }))
                {
                    var results = wanted.Apply(wrapper);
                    Check(results.Count == 1 && results[0].State == SettingState.Applied, "the change is applied");
                    Check(results.Count == 1 && results[0].AdapterMatch == AdapterMatch.Exact && results[0].MatchDifferences == "",
                          "the same adapter matches exactly");
                    Check(results.Count == 1 && results[0].Expected.HasValue &&
                          results[0].Expected.Value.Video.Sharpness.Value == changed.Video.Sharpness.Value, "the expected value is the one sent");
                    using (var undo = wanted.Undo())
                    {
                        Check(undo.Settings.Count == 1 && undo.Settings[0].Video.Sharpness.Value == sharpness.Video.Sharpness.Value,
                              "the undo holds the value replaced");
                        var reverted = undo.Revert(wrapper);
                        Check(reverted.Count == 1 && reverted[0].State == SettingState.Applied, "the revert is applied");
                    }
                }
                Check(wrapper.Video(a, new Vorkal.Native.VideoSettingsRequest { Setting = (int)VideoFeature.Sharpness }).Sharpness.Value ==
                      sharpness.Video.Sharpness.Value, "sharpness as captured after the revert");
            }

            try
            {
                wrapper.Dpst(7);
                Check(false, "an adapter index out of range fails");
            }
            catch (VorkalException e)
            {
                Check(e.Result == Result.Failed, "a failed operation is Result.Failed");
            }
            // Without a context the adapter listing fails: the capture raises, never an empty profile.
            wrapper.CloseVorkalLibraryHandle();
            try
            {
                Profile.Capture(wrapper).Dispose();
                Check(false, "a capture whose adapter listing fails raises");
            }
            catch (VorkalException e)
            {
                Check(e.Result == Result.Failed && e.Operation == "GetAdaptersInfo", "the capture's failure is the listing's");
            }
        }
        Library.LogInfo("from C#");
        Library.SetLogHandler(null);
        Check(lines.Count > 0 && lines[lines.Count - 1].EndsWith("|Info| from C#"), "the log handler saw the line");
        Console.WriteLine(failures == 0 ? "every check passed" : failures + " checks failed");
        return failures == 0 ? 0 : 1;
    }
}
