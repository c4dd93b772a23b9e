// The idiomatic layer over the C interface: enumerations, classes with properties, a Wrapper
// that is IDisposable, and a VorkalException for every result but success.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Text;
using Vorkal.Native;

namespace Vorkal
{
    public enum Result { Ok = 0, Failed = 1, Range = 2, NoRoom = 3, OutOfMemory = 4, InvalidArgument = 5, Document = 6 }

    [Flags] public enum PowerFeature : uint { None = 0, Fbc = 1, Psr = 2, Dpst = 4, Lrr = 8, Lace = 16 }
    public enum PowerSource { Ac = 0, Dc = 1 }
    public enum PowerPlan { Balanced = 0, HighPerformance = 1, PowerSaver = 2 }
    public enum DpstRequestType { GetAll = 0, SetDpst = 1, SetEpsm = 2, SetLevel = 3 }
    [Flags] public enum ScalingType : uint { None = 0, Identity = 1, Centered = 2, Stretched = 4, AspectRatioCenteredMax = 8, Custom = 16 }
    [Flags] public enum OutputBpc { None = 0, ColorDepthFlag1 = 2, ColorDepthFlag2 = 4, ColorDepthFlag4 = 8, ColorDepthFlag8 = 16 }
    [Flags] public enum OutputEncoding { None = 0, ColorModel0 = 2, ColorModel1 = 4, ColorModel2 = 8, ColorModel3 = 16 }
    // BEGIN GENERATED: features (scripts/generate-bindings.py)
    public enum VideoFeature
    {
        FilmModeDetection = 0, NoiseReduction = 1, Sharpness = 2, AdaptiveContrastEnhancement = 3, SuperResolution = 4,
        StandardColorCorrection = 5, TotalColorCorrection = 6, SkinToneEnhancement = 7,
    }
    // END GENERATED
    public enum VendorLibrarySource { NotLoaded = 0, DefaultName = 1, RuntimePath = 2 }
    public enum SettingKind { PowerFeature = 0, DpstEnable = 1, DpstLevel = 2, DpstEpsm = 3, Lace = 4, Video = 5, Scaling = 6, OutputFormat = 7 }
    // How a wanted adapter found the machine's (vorkal_adapter_match).
    public enum AdapterMatch { None = 0, Exact = 1, ByIds = 2 }
    public enum SettingState
    {
        Differs = 0, Applied = 1, Adjusted = 2, Failed = 3, NotSupported = 4, AdapterNotPresent = 5, DisplayNotPresent = 6,
        NotTaken = 7, DisplaysUnknown = 8,
    }

    // A call that did not succeed, with the thread's last failure when the library has one.
    public class VorkalException : Exception
    {
        public VorkalException(Result result, string operation, uint code, string detail, VideoFeature? feature)
            : base(string.Format("{0} failed ({1}){2}{3}", operation, result, code != 0 ? string.Format(", code 0x{0:X8}", code) : "",
                                 string.IsNullOrEmpty(detail) ? "" : ": " + detail))
        {
            Result = result;
            Operation = operation;
            Code = code;
            Detail = detail;
            Feature = feature;
        }
        public Result Result { get; private set; }
        public string Operation { get; private set; }
        public uint Code { get; private set; }
        public string Detail { get; private set; }
        public VideoFeature? Feature { get; private set; } // a range error of one feature: the feature asked for
    }

    public sealed class Adapter
    {
        public uint AdapterIndex { get; internal set; }
        public ulong AdapterId { get; internal set; } // high part << 32 | low part
        public uint DeviceId { get; internal set; }
        public uint VendorId { get; internal set; }
        public uint RevisionId { get; internal set; }
        public string DriverVersion { get; internal set; } // null when the adapter reports none
        public string Name { get; internal set; }
        public bool IsGraphicsDevice { get; internal set; }
        public uint SupportedSubfunctionFlags { get; internal set; }
    }

    public sealed class Display
    {
        public uint AdapterIndex { get; internal set; }
        public ulong AdapterId { get; internal set; }
        public uint TargetId { get; internal set; }
        public uint DisplayOutputType { get; internal set; }
        public uint ProtocolConverterOutput { get; internal set; }
        public uint ProtocolConverterType { get; internal set; }
        public uint AttachedDisplayMuxType { get; internal set; }
        public bool IsDisplayActive { get; internal set; }
        public bool IsDisplayAttached { get; internal set; }
    }

    // An exception a host's callback threw: it is caught where the library called the callback,
    // so that it never unwinds through the C and C++ frames in between.
    public sealed class CallbackExceptionEventArgs : EventArgs
    {
        internal CallbackExceptionEventArgs(string callback, Exception exception)
        {
            Callback = callback;
            Exception = exception;
        }
        public string Callback { get; private set; } // "log handler"
        public Exception Exception { get; private set; }
    }

    // A difference (Diff) or the outcome of its set (Apply, Revert), as the library judges it.
    public sealed class SettingResult
    {
        public SettingState State { get; internal set; }
        public SettingRecord Wanted { get; internal set; }
        public SettingRecord? Value { get; internal set; }    // the current value (diff) or the one read back
        public SettingRecord? Expected { get; internal set; } // what the set sends by its operation's rules
        public string FailureOperation { get; internal set; } // null when the library logged no failure
        public uint FailureCode { get; internal set; }
        public string FailureDescription { get; internal set; }
        public uint WarningCount { get; internal set; } // failures of preparatory reads, which did not fail the set
        public AdapterMatch AdapterMatch { get; internal set; } // how the wanted adapter was matched
        public string MatchDifferences { get; internal set; }   // ByIds: what differs ("revision 12 is now 13")

        internal static SettingResult From(SettingResultRecord r)
        {
            return new SettingResult
            {
                State = (SettingState)r.State, Wanted = r.Wanted, Value = r.HasValue != 0 ? (SettingRecord?)r.Value : null,
                Expected = r.HasExpected != 0 ? (SettingRecord?)r.Expected : null,
                FailureOperation = r.HasFailure != 0 ? Library.Zeroed(r.FailureOperation) : null,
                FailureCode = r.FailureCode,
                FailureDescription = r.HasFailure != 0 ? Library.Zeroed(r.FailureDescription) : null,
                WarningCount = r.WarningCount, AdapterMatch = (AdapterMatch)r.AdapterMatch,
                MatchDifferences = Library.Zeroed(r.MatchDifferences),
            };
        }
    }

    // A machine's settings, kept by the C library (VorkalApi::SettingsProfile). Every failure
    // throws, a failed adapter listing among them: Capture and Apply then raise Result.Failed.
    public sealed class Profile : IDisposable
    {
        IntPtr handle;

        public Profile() { Library.Check(Api.vorkal_profile_create(out handle), "Profile"); }

        public Profile(IEnumerable<SettingRecord> settings) : this()
        {
            foreach (var setting in settings) Add(setting);
        }

        public void Dispose()
        {
            if (handle == IntPtr.Zero) return;
            Api.vorkal_profile_destroy(handle);
            handle = IntPtr.Zero;
        }

        IntPtr Handle
        {
            get { if (handle == IntPtr.Zero) throw new ObjectDisposedException("Profile"); return handle; }
        }

        // Every setting the machine answers (a fresh inventory: the wrapper's tables are rebuilt).
        public static Profile Capture(Wrapper wrapper)
        {
            var profile = new Profile();
            try
            {
                Library.Check(Api.vorkal_profile_capture(wrapper.Handle, profile.Handle), "Capture");
            }
            catch
            {
                profile.Dispose();
                throw;
            }
            return profile;
        }

        public IList<SettingRecord> Settings
        {
            get
            {
                return Library.List((SettingRecord[] r, uint c, out uint n) => Api.vorkal_profile_settings(Handle, r, c, out n),
                                    SettingRecord.Create, "Settings");
            }
        }

        // Adds the setting, or replaces the one of the same adapter, display and key.
        public void Add(SettingRecord setting)
        {
            setting.Size = (uint)Marshal.SizeOf(typeof(SettingRecord));
            Library.Check(Api.vorkal_profile_add(Handle, ref setting), "Add");
        }

        static IList<SettingResult> Results(Library.Lister<SettingResultRecord> list, string operation)
        {
            var results = new List<SettingResult>();
            foreach (var record in Library.List(list, SettingResultRecord.Create, operation)) results.Add(SettingResult.From(record));
            return results;
        }

        // The settings of this profile that `current` lacks or holds otherwise.
        public IList<SettingResult> Diff(Profile current)
        {
            return Results((SettingResultRecord[] r, uint c, out uint n) => Api.vorkal_profile_diff(Handle, current.Handle, r, c, out n), "Diff");
        }

        // Sets only what differs and reads each back: one result per difference.
        public IList<SettingResult> Apply(Wrapper wrapper)
        {
            return Results((SettingResultRecord[] r, uint c, out uint n) => Api.vorkal_profile_apply(wrapper.Handle, Handle, r, c, out n), "Apply");
        }

        // The values the last Apply (or Revert) of this profile replaced, in the order they were set.
        public Profile Undo()
        {
            var undo = new Profile();
            Library.Check(Api.vorkal_profile_undo(Handle, undo.Handle), "Undo");
            return undo;
        }

        // Sets back the values of this profile (an Undo) in the reverse of their order.
        public IList<SettingResult> Revert(Wrapper wrapper)
        {
            return Results((SettingResultRecord[] r, uint c, out uint n) => Api.vorkal_profile_revert(wrapper.Handle, Handle, r, c, out n), "Revert");
        }

        // The profile document (docs/profile.schema.json), the one vorkalctl save writes, read and
        // written by the C library: a file any of vorkalctl, C, Python and C# writes, the others
        // read. A refusal throws VorkalException with Result.Document, its Detail naming the file
        // and the place ("cannot read office.json: it is a folder").
        public static Profile Load(string path)
        {
            var profile = new Profile();
            try
            {
                Library.Check(Api.vorkal_profile_read_file(profile.Handle, Library.Utf8(path, "path")), "Load");
            }
            catch
            {
                profile.Dispose();
                throw;
            }
            return profile;
        }

        // Replaces the file whole, or leaves it as it was.
        public void Save(string path)
        {
            Library.Check(Api.vorkal_profile_write_file(Handle, Library.Utf8(path, "path")), "Save");
        }

        // The document as a text, and back.
        public string ToJson()
        {
            return Library.Text((byte[] b, uint c, out uint n) => Api.vorkal_profile_write_buffer(Handle, b, c, out n));
        }

        public static Profile FromJson(string json)
        {
            if (json == null) throw new ArgumentNullException("json");
            byte[] text = Encoding.UTF8.GetBytes(json);
            var profile = new Profile();
            try
            {
                Library.Check(Api.vorkal_profile_read_buffer(profile.Handle, text, (UIntPtr)text.Length), "FromJson");
            }
            catch
            {
                profile.Dispose();
                throw;
            }
            return profile;
        }
    }

    public static class Library
    {
        internal delegate int Lister<T>(T[] items, uint capacity, out uint count);

        // A list of the C library: its count asked for without room, then copied into records
        // `create` sizes (a kept list is copied without being made again).
        internal static IList<T> List<T>(Lister<T> list, Func<T> create, string operation)
        {
            uint count;
            int result = list(null, 0, out count);
            var items = new List<T>();
            if (result == (int)Result.Ok) return items;
            if (result != (int)Result.NoRoom) Check(result, operation);
            var records = new T[count];
            for (uint i = 0; i < count; ++i) records[i] = create();
            Check(list(records, count, out count), operation);
            for (uint i = 0; i < count; ++i) items.Add(records[i]);
            return items;
        }

        // A zero-terminated UTF-8 text of a record.
        internal static string Zeroed(byte[] bytes)
        {
            int length = Array.IndexOf(bytes, (byte)0);
            return Encoding.UTF8.GetString(bytes, 0, length < 0 ? bytes.Length : length);
        }

        internal static void Check(int result, string operation)
        {
            if (result == (int)Result.Ok) return;
            var error = new ErrorRecord { Size = (uint)Marshal.SizeOf(typeof(ErrorRecord)) };
            if ((result == (int)Result.Failed || result == (int)Result.Range || result == (int)Result.Document) && Api.vorkal_last_error(ref error) == 0 &&
                error.Result == result)
            {
                throw new VorkalException((Result)result, Text(Api.vorkal_last_error_operation), error.Code,
                                          Text(Api.vorkal_last_error_message),
                                          error.Feature >= 0 ? (VideoFeature?)error.Feature : null);
            }
            throw new VorkalException((Result)result, operation, 0, null, null);
        }

        internal delegate int TextReader(byte[] buffer, uint capacity, out uint needed);

        // The first room of a text: most fit, and take one call.
        internal const int TextRoom = 256;

        // Reads into `buffer`, again into a larger one when the text needs more room.
        internal static string Text(TextReader read, ref byte[] buffer)
        {
            uint needed;
            while (true)
            {
                int result = read(buffer, (uint)buffer.Length, out needed);
                if (result == (int)Result.Ok) return Encoding.UTF8.GetString(buffer, 0, (int)needed - 1);
                if (result != (int)Result.NoRoom) Check(result, "text");
                buffer = new byte[needed];
            }
        }

        internal static string Text(TextReader read)
        {
            byte[] buffer = new byte[TextRoom];
            return Text(read, ref buffer);
        }

        // A text argument, zero-terminated; null and a text holding a zero character (which would
        // end it early) are refused before any call.
        internal static byte[] Utf8(string text, string name)
        {
            if (text == null) throw new ArgumentNullException(name);
            if (text.IndexOf('\0') >= 0) throw new ArgumentException("holds a zero character, which would end it early", name);
            return Encoding.UTF8.GetBytes(text + "\0");
        }

        // Raised, on the thread the library called back on, for an exception a callback threw;
        // the exception is written to standard error first, whether or not a host subscribed.
        // An exception of a subscriber is written there too, and goes no further.
        public static event EventHandler<CallbackExceptionEventArgs> CallbackException;

        internal static void Guarded(string callback, Action call)
        {
            try
            {
                call();
            }
            catch (Exception e)
            {
                try
                {
                    Console.Error.WriteLine("Exception ignored in the {0} of Vorkal: {1}", callback, e);
                    var subscribers = CallbackException;
                    if (subscribers != null) subscribers(null, new CallbackExceptionEventArgs(callback, e));
                }
                catch (Exception inner)
                {
                    try { Console.Error.WriteLine("Exception ignored in a CallbackException subscriber: {0}", inner); }
                    catch (Exception) { } // standard error itself failed: nothing is left to tell
                }
            }
        }

        public static string Version { get { return Marshal.PtrToStringAnsi(Api.vorkal_version()); } }
        public static string LibraryVersion { get { return Text(Api.vorkal_library_version); } }
        public static string PlatformName { get { return Text(Api.vorkal_platform_name); } }
        public static VendorLibrarySource VendorLibrarySource
        {
            get { int source; Check(Api.vorkal_vendor_library_source(out source), "VendorLibrary"); return (VendorLibrarySource)source; }
        }
        public static string VendorLibraryRequestedPath { get { return Text(Api.vorkal_vendor_library_requested_path); } }
        public static string VendorLibraryLoadedFile { get { return Text(Api.vorkal_vendor_library_loaded_file); } }
        // The last failed load of the vendor library ("" when the last load succeeded).
        public static string LoadFailurePath { get { return Text(Api.vorkal_load_failure_path); } }
        public static string LoadFailureReason { get { return Text(Api.vorkal_load_failure_reason); } }
        public static string[] MissingEntries
        {
            get { string text = Text(Api.vorkal_missing_entries); return text.Length == 0 ? new string[0] : text.Split('\n'); }
        }

        public static void SetRuntimePath(string path) { Check(Api.vorkal_set_runtime_path(Utf8(path, "path")), "vklSetRuntimePath"); }
        public static void LogInfo(string message) { Check(Api.vorkal_log_info(Utf8(message, "message")), "LogInfo"); }
        public static void LogError(string message) { Check(Api.vorkal_log_error(Utf8(message, "message")), "LogError"); }
        public static void SetLogFilePath(string path) { Check(Api.vorkal_set_log_file_path(Utf8(path, "path")), "SetLogFilePath"); }

        internal static LogCallback logCallback; // kept alive while the library holds it

        // Each line the library logs; null removes the handler. An exception the handler throws
        // stays in the binding (see CallbackException).
        public static void SetLogHandler(Action<string> handler)
        {
            if (handler == null)
            {
                Check(Api.vorkal_set_log_callback(null, IntPtr.Zero), "SetLogCallback");
                logCallback = null;
                return;
            }
            LogCallback callback = (context, line) => Guarded("log handler", () =>
            {
                int length = 0;
                while (Marshal.ReadByte(line, length) != 0) ++length;
                byte[] bytes = new byte[length];
                Marshal.Copy(line, bytes, 0, length);
                handler(Encoding.UTF8.GetString(bytes));
            });
            Check(Api.vorkal_set_log_callback(callback, IntPtr.Zero), "SetLogCallback");
            logCallback = callback;
        }
    }

    // One session: the constructor opens the vendor context, Dispose closes it and frees the
    // C object. Used by one thread at a time.
    public sealed class Wrapper : IDisposable
    {
        IntPtr handle;

        public Wrapper(bool runInService = false)
        {
            Library.Check(Api.vorkal_wrapper_create(runInService ? 1 : 0, out handle), "Wrapper");
            try
            {
                Library.Check(Api.vorkal_wrapper_open(handle), "InitializeVorkalLibraryHandle");
            }
            catch
            {
                Api.vorkal_wrapper_destroy(handle);
                handle = IntPtr.Zero;
                throw;
            }
        }

        public void Dispose()
        {
            if (handle == IntPtr.Zero) return;
            Api.vorkal_wrapper_close(handle);
            Api.vorkal_wrapper_destroy(handle);
            handle = IntPtr.Zero;
        }

        // Closes the vendor context and keeps the object: a later call fails as the library's
        // operations fail without a context (Dispose closes it too).
        public void CloseVorkalLibraryHandle()
        {
            Library.Check(Api.vorkal_wrapper_close(Handle), "CloseVorkalLibraryHandle");
        }

        internal IntPtr Handle
        {
            get { if (handle == IntPtr.Zero) throw new ObjectDisposedException("Wrapper"); return handle; }
        }

        static ulong Id(Luid luid) { return (ulong)luid.HighPart << 32 | luid.LowPart; }

        delegate int ListReader<T>(IntPtr wrapper, T[] records, uint capacity, out uint count);

        // Made once: a method group becomes a new delegate at every use.
        static readonly ListReader<AdapterRecord> ReadAdapters = Api.vorkal_get_adapters_info;
        static readonly ListReader<DisplayRecord> ReadDisplays = Api.vorkal_get_displays_info;
        static readonly Action<AdapterRecord[]> StampAdapters = records => records[0].Size = SizeOf<AdapterRecord>();
        static readonly Action<DisplayRecord[]> StampDisplays = records => records[0].Size = SizeOf<DisplayRecord>();

        // The first room of a list: most fit, and take one call.
        const int ListRoom = 8;

        // A list, copied into the first room when it fits, else again into room for its count (the
        // kept list, copied without a new enumeration). `stamp` sets the first record's size.
        T[] List<T>(ListReader<T> read, Action<T[]> stamp, string operation, out uint count)
        {
            var records = new T[ListRoom];
            while (true)
            {
                stamp(records);
                int result = read(Handle, records, (uint)records.Length, out count);
                if (result == (int)Result.Ok) return records;
                if (result != (int)Result.NoRoom) Library.Check(result, operation);
                records = new T[count];
            }
        }

        // The adapters; a new list empties the display rows, so Displays must be read after it.
        public IList<Adapter> Adapters
        {
            get
            {
                uint count;
                AdapterRecord[] records = List(ReadAdapters, StampAdapters, "GetAdaptersInfo", out count);
                var adapters = new List<Adapter>((int)count);
                byte[] buffer = new byte[Library.TextRoom]; // every text of the list, one after another
                for (uint i = 0; i < count; ++i)
                {
                    AdapterRecord r = records[i];
                    adapters.Add(new Adapter
                    {
                        AdapterIndex = r.AdapterIndex, AdapterId = Id(r.AdapterId), DeviceId = r.DeviceId, VendorId = r.VendorId,
                        RevisionId = r.RevisionId, IsGraphicsDevice = r.IsGraphicsDevice != 0,
                        SupportedSubfunctionFlags = r.SupportedSubfunctionFlags,
                        Name = r.HasName != 0 ? AdapterText(true, i, ref buffer) : null,
                        DriverVersion = r.HasDriverVersion != 0 ? AdapterText(false, i, ref buffer) : null,
                    });
                }
                return adapters;
            }
        }

        // The name or the driver version of the adapter at `position` of the kept list.
        string AdapterText(bool name, uint position, ref byte[] buffer)
        {
            IntPtr wrapper = Handle;
            uint needed;
            while (true)
            {
                int result = name ? Api.vorkal_adapter_name(wrapper, position, buffer, (uint)buffer.Length, out needed)
                                  : Api.vorkal_adapter_driver_version(wrapper, position, buffer, (uint)buffer.Length, out needed);
                if (result == (int)Result.Ok) return Encoding.UTF8.GetString(buffer, 0, (int)needed - 1);
                if (result != (int)Result.NoRoom) Library.Check(result, name ? "AdapterName" : "AdapterDriverVersion");
                buffer = new byte[needed];
            }
        }

        public IList<Display> Displays
        {
            get
            {
                uint count;
                DisplayRecord[] records = List(ReadDisplays, StampDisplays, "GetDisplaysInfo", out count);
                var displays = new List<Display>((int)count);
                for (uint i = 0; i < count; ++i)
                {
                    DisplayRecord r = records[i];
                    displays.Add(new Display
                    {
                        AdapterIndex = r.AdapterIndex, AdapterId = Id(r.AdapterId), TargetId = r.TargetId,
                        DisplayOutputType = r.DisplayOutputType, ProtocolConverterOutput = r.ProtocolConverterOutput,
                        ProtocolConverterType = r.ProtocolConverterType, AttachedDisplayMuxType = r.AttachedDisplayMuxType,
                        IsDisplayActive = r.IsDisplayActive != 0,
                        IsDisplayAttached = r.IsDisplayAttached != 0,
                    });
                }
                return displays;
            }
        }

        // A record's size, asked of the marshaller once per type.
        static class Size<T> { internal static readonly uint Value = (uint)Marshal.SizeOf(typeof(T)); }
        static uint SizeOf<T>() { return Size<T>.Value; }

        // An enumeration argument of a shorthand: one of its members, or for flags a combination
        // of them; anything else is refused before the call.
        static T Known<T>(T value, string name) where T : struct
        {
            Type type = typeof(T);
            long number = Convert.ToInt64(value);
            bool known;
            if (type.IsDefined(typeof(FlagsAttribute), false))
            {
                long every = 0;
                foreach (object member in Enum.GetValues(type)) every |= Convert.ToInt64(member);
                known = number >= 0 && (number & ~every) == 0;
            }
            else
            {
                known = Enum.IsDefined(type, value);
            }
            if (!known) throw new ArgumentOutOfRangeException(name, value, "not a " + type.Name);
            return value;
        }

        // The operations one for one, as the C functions have them: a read fills in an out record, a
        // change takes its record by reference; the record's size is set here. Every failure throws.
        // BEGIN GENERATED: operations (scripts/generate-bindings.py)
        public void GetPowerOptimizationCaps(uint adapterIndex, out PowerOptimizationSettings caps)
        {
            caps = new PowerOptimizationSettings { Size = SizeOf<PowerOptimizationSettings>() };
            Library.Check(Api.vorkal_get_power_optimization_caps(Handle, adapterIndex, ref caps), "GetPowerOptimizationCaps");
        }

        public void GetSetPowerOptimizationSetting(uint adapterIndex, ref PowerSettingsRequest request)
        {
            request.Size = SizeOf<PowerSettingsRequest>();
            Library.Check(Api.vorkal_get_set_power_optimization_setting(Handle, adapterIndex, ref request), "GetSetPowerOptimizationSetting");
        }

        public void GetSetDpst(uint adapterIndex, ref DpstSettingRequest request)
        {
            request.Size = SizeOf<DpstSettingRequest>();
            Library.Check(Api.vorkal_get_set_dpst(Handle, adapterIndex, ref request), "GetSetDpst");
        }

        public void GetSetLace(uint adapterIndex, ref LaceSettingRequest request)
        {
            request.Size = SizeOf<LaceSettingRequest>();
            Library.Check(Api.vorkal_get_set_lace(Handle, adapterIndex, ref request), "GetSetLace");
        }

        public void GetSupportedScalingCapability(uint adapterIndex, uint displayId, out DisplayScalingValues scaling)
        {
            scaling = new DisplayScalingValues { Size = SizeOf<DisplayScalingValues>() };
            Library.Check(Api.vorkal_get_supported_scaling_capability(Handle, adapterIndex, displayId, ref scaling), "GetSupportedScalingCapability");
        }

        public void GetCurrentScaling(uint adapterIndex, uint displayId, out DisplayScalingValues scaling)
        {
            scaling = new DisplayScalingValues { Size = SizeOf<DisplayScalingValues>() };
            Library.Check(Api.vorkal_get_current_scaling(Handle, adapterIndex, displayId, ref scaling), "GetCurrentScaling");
        }

        public void SetCurrentScaling(uint adapterIndex, uint displayId, ref DisplayScalingValues scaling)
        {
            scaling.Size = SizeOf<DisplayScalingValues>();
            Library.Check(Api.vorkal_set_current_scaling(Handle, adapterIndex, displayId, ref scaling), "SetCurrentScaling");
        }

        public void GetOverrideOutputFormat(uint adapterIndex, uint displayId, out OverrideOutputFormatValues format)
        {
            format = new OverrideOutputFormatValues { Size = SizeOf<OverrideOutputFormatValues>() };
            Library.Check(Api.vorkal_get_override_output_format(Handle, adapterIndex, displayId, ref format), "GetOverrideOutputFormat");
        }

        public void SetOverrideOutputFormat(uint adapterIndex, uint displayId, ref OverrideOutputFormatValues values)
        {
            values.Size = SizeOf<OverrideOutputFormatValues>();
            Library.Check(Api.vorkal_set_override_output_format(Handle, adapterIndex, displayId, ref values), "SetOverrideOutputFormat");
        }

        public void ResetOverrideOutputFormat(uint adapterIndex, uint displayId)
        {
            Library.Check(Api.vorkal_reset_override_output_format(Handle, adapterIndex, displayId), "ResetOverrideOutputFormat");
        }

        public void GetSetVideoSetting(uint adapterIndex, ref VideoSettingsRequest request)
        {
            request.Size = SizeOf<VideoSettingsRequest>();
            Library.Check(Api.vorkal_get_set_video_setting(Handle, adapterIndex, ref request), "GetSetVideoSetting");
        }

        public void GetSetAllVideoSettings(uint adapterIndex, ref VideoSettingsRequest request)
        {
            request.Size = SizeOf<VideoSettingsRequest>();
            Library.Check(Api.vorkal_get_set_all_video_settings(Handle, adapterIndex, ref request), "GetSetAllVideoSettings");
        }
        // END GENERATED

        // Over the operations above: a host's shorthands.

        // The six features, DRRS among them (PowerFeature holds the vendor's five flags only).
        public PowerOptimizationSettings GetPowerOptimizationCaps(uint adapterIndex)
        {
            PowerOptimizationSettings caps;
            GetPowerOptimizationCaps(adapterIndex, out caps);
            return caps;
        }

        // FBC, PSR or LRR: null reads, a value switches; returns the state read or sent.
        public bool PowerSetting(uint adapterIndex, PowerFeature feature, bool? enable = null,
                                 PowerSource source = PowerSource.Ac, PowerPlan plan = PowerPlan.Balanced)
        {
            var request = new PowerSettingsRequest
            {
                IsSet = enable.HasValue ? 1 : 0, Setting = (uint)Known(feature, "feature"),
                PowerSource = (int)Known(source, "source"), PowerPlan = (int)Known(plan, "plan"),
                Enable = enable == true ? 1 : 0,
            };
            GetSetPowerOptimizationSetting(adapterIndex, ref request);
            return request.Enable != 0;
        }

        public DpstSettingRequest Dpst(uint adapterIndex, DpstRequestType type = DpstRequestType.GetAll, uint level = 0, bool enable = false)
        {
            var request = new DpstSettingRequest { RequestType = (int)Known(type, "type"), DpstEnable = enable ? 1 : 0 };
            request.DpstInfo.Level = level;
            request.DpstInfo.EpsmEnable = enable ? 1 : 0;
            GetSetDpst(adapterIndex, ref request);
            return request;
        }

        public bool Lace(uint adapterIndex, bool? enable = null)
        {
            var request = new LaceSettingRequest { IsSet = enable.HasValue ? 1 : 0, Enable = enable == true ? 1 : 0 };
            GetSetLace(adapterIndex, ref request);
            return request.Enable != 0;
        }

        public ScalingType SupportedScaling(uint adapterIndex, uint displayId)
        {
            DisplayScalingValues scaling;
            GetSupportedScalingCapability(adapterIndex, displayId, out scaling);
            return (ScalingType)scaling.ScalingType;
        }

        public DisplayScalingValues CurrentScaling(uint adapterIndex, uint displayId)
        {
            DisplayScalingValues scaling;
            GetCurrentScaling(adapterIndex, displayId, out scaling);
            return scaling;
        }

        public void SetCurrentScaling(uint adapterIndex, uint displayId, ScalingType type, uint customX = 0, uint customY = 0)
        {
            var scaling = new DisplayScalingValues
            {
                ScalingType = (uint)Known(type, "type"), CustomScalingX = customX, CustomScalingY = customY,
            };
            SetCurrentScaling(adapterIndex, displayId, ref scaling);
        }

        public OverrideOutputFormatValues OutputFormat(uint adapterIndex, uint displayId)
        {
            OverrideOutputFormatValues format;
            GetOverrideOutputFormat(adapterIndex, displayId, out format);
            return format;
        }

        public void SetOutputFormat(uint adapterIndex, uint displayId, OutputBpc bpc, OutputEncoding encoding = OutputEncoding.None)
        {
            var format = new OverrideOutputFormatValues
            {
                OutputBpc = (int)Known(bpc, "bpc"), OutputEncoding = (int)Known(encoding, "encoding"),
            };
            SetOverrideOutputFormat(adapterIndex, displayId, ref format);
        }

        public void ResetOutputFormat(uint adapterIndex, uint displayId) { ResetOverrideOutputFormat(adapterIndex, displayId); }

        // One feature (request.Setting), or all seven; the record comes back as the library left it.
        public VideoSettingsRequest Video(uint adapterIndex, VideoSettingsRequest request, bool allFeatures = false)
        {
            if (allFeatures)
                GetSetAllVideoSettings(adapterIndex, ref request);
            else
                GetSetVideoSetting(adapterIndex, ref request);
            return request;
        }
    }
}
