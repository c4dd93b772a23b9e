// The C interface (vorkal.h) as P/Invoke declarations: one struct per C record, laid out
// sequentially with the same 32-bit fields (written from capi/Records.inc), and one extern per C
// function. The same source
// serves Mono on Linux (libVorkalC.so) and .NET on Windows (VorkalC.dll).
using System;
using System.Runtime.InteropServices;

namespace Vorkal.Native
{
    // BEGIN GENERATED: records (scripts/generate-bindings.py)
    [StructLayout(LayoutKind.Sequential)]
    public partial struct ErrorRecord
    {
        public uint Size;
        public int Result;
        public uint Code;
        public int Feature;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Luid
    {
        public uint LowPart;
        public uint HighPart;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct AdapterRecord
    {
        public uint Size;
        public uint AdapterIndex;
        public Luid AdapterId;
        public uint DeviceId;
        public uint VendorId;
        public uint RevisionId;
        public int HasDriverVersion;
        public int HasName;
        public int IsGraphicsDevice;
        public uint SupportedSubfunctionFlags;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct DisplayRecord
    {
        public uint Size;
        public uint AdapterIndex;
        public Luid AdapterId;
        public uint TargetId;
        public uint DisplayOutputType;
        public uint ProtocolConverterOutput;
        public uint ProtocolConverterType;
        public uint AttachedDisplayMuxType;
        public int IsDisplayActive;
        public int IsDisplayAttached;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct PowerOptimizationSettings
    {
        public uint Size;
        [MarshalAs(UnmanagedType.Bool)] public bool Fbc;
        [MarshalAs(UnmanagedType.Bool)] public bool Psr;
        [MarshalAs(UnmanagedType.Bool)] public bool Dpst;
        [MarshalAs(UnmanagedType.Bool)] public bool Lrr;
        [MarshalAs(UnmanagedType.Bool)] public bool Drrs;
        [MarshalAs(UnmanagedType.Bool)] public bool Lace;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct PowerSettingsRequest
    {
        public uint Size;
        public int IsSet;
        public uint Setting;
        public int PowerSource;
        public int PowerPlan;
        public int Enable;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct DpstInfo
    {
        public uint MinLevel;
        public uint MaxLevel;
        public uint Level;
        public int EpsmSupported;
        public int EpsmEnable;
        public int OpstSupported;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct DpstSettingRequest
    {
        public uint Size;
        public int RequestType;
        public int PowerSource;
        public int PowerPlan;
        public int DpstEnable;
        public DpstInfo DpstInfo;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct LaceSettingRequest
    {
        public uint Size;
        public int IsSet;
        public int Enable;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct DisplayScalingValues
    {
        public uint Size;
        public uint ScalingType;
        public int Enable;
        public uint CustomScalingX;
        public uint CustomScalingY;
        public int HardwareModeSet;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct OverrideOutputFormatValues
    {
        public uint Size;
        public int SupportedBpc;
        public int SupportedEncoding;
        public int OutputBpc;
        public int OutputEncoding;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct FilmModeDetectionValues
    {
        public int Enable;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct NoiseReductionValues
    {
        public int Enable;
        public int AutoDetect;
        public uint Level;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct SharpnessValues
    {
        public int Enable;
        public uint Value;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct AdaptiveContrastEnhancementValues
    {
        public int Enable;
        public int Coexistence;
        public uint Value;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct StandardColorCorrectionValues
    {
        public int Enable;
        public float Brightness;
        public float Contrast;
        public float Hue;
        public float Saturation;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct TotalColorCorrectionValues
    {
        public int Enable;
        public uint Red;
        public uint Green;
        public uint Blue;
        public uint Cyan;
        public uint Magenta;
        public uint Yellow;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct SkinToneEnhancementValues
    {
        public int Enable;
        public uint Value;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct VideoSettingsRequest
    {
        public uint Size;
        public int IsSet;
        public int Setting;
        public FilmModeDetectionValues FilmModeDetection;
        public NoiseReductionValues NoiseReduction;
        public SharpnessValues Sharpness;
        public AdaptiveContrastEnhancementValues AdaptiveContrastEnhancement;
        public StandardColorCorrectionValues StandardColorCorrection;
        public TotalColorCorrectionValues TotalColorCorrection;
        public SkinToneEnhancementValues SkinToneEnhancement;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct SettingRecord
    {
        public uint Size;
        public uint VendorId;
        public uint DeviceId;
        public uint RevisionId;
        public uint Ordinal;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 697)] public byte[] AdapterName;
        public int HasDisplay;
        public uint TargetId;
        public int Kind;
        public uint Feature;
        public int PowerPlan;
        public int PowerSource;
        public int VideoFeature;
        public int Enable;
        public uint Level;
        public VideoSettingsRequest Video;
        public DisplayScalingValues Scaling;
        public OverrideOutputFormatValues OutputFormat;
        public uint Named;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct SettingResultRecord
    {
        public uint Size;
        public int State;
        public SettingRecord Wanted;
        public int HasValue;
        public SettingRecord Value;
        public uint FailureCode;
        public int HasExpected;
        public SettingRecord Expected;
        public int HasFailure;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 64)] public byte[] FailureOperation;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)] public byte[] FailureDescription;
        public uint WarningCount;
        public int AdapterMatch;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)] public byte[] MatchDifferences;
    }
    // END GENERATED

    // The six power features a display may support; DRRS has no PowerFeature flag of its own.
    public partial struct PowerOptimizationSettings
    {
        // The supported ones by name, "Fbc, Psr, Drrs" ("None" for none).
        public override string ToString()
        {
            var names = new System.Collections.Generic.List<string>();
            if (Fbc) names.Add("Fbc");
            if (Psr) names.Add("Psr");
            if (Dpst) names.Add("Dpst");
            if (Lrr) names.Add("Lrr");
            if (Drrs) names.Add("Drrs");
            if (Lace) names.Add("Lace");
            return names.Count == 0 ? "None" : string.Join(", ", names);
        }
    }

    // One setting of a profile with its adapter's identity (vorkal_setting); Create sizes it.
    public partial struct SettingRecord
    {
        public static SettingRecord Create()
        {
            var record = new SettingRecord { Size = (uint)Marshal.SizeOf(typeof(SettingRecord)), AdapterName = new byte[697] };
            record.Video.Size = (uint)Marshal.SizeOf(typeof(VideoSettingsRequest));
            record.Scaling.Size = (uint)Marshal.SizeOf(typeof(DisplayScalingValues));
            record.OutputFormat.Size = (uint)Marshal.SizeOf(typeof(OverrideOutputFormatValues));
            return record;
        }
    }

    // A difference or the outcome of its set (vorkal_setting_result).
    public partial struct SettingResultRecord
    {
        public static SettingResultRecord Create()
        {
            return new SettingResultRecord
            {
                Size = (uint)Marshal.SizeOf(typeof(SettingResultRecord)), Wanted = SettingRecord.Create(),
                Value = SettingRecord.Create(), Expected = SettingRecord.Create(), FailureOperation = new byte[64],
                FailureDescription = new byte[256], MatchDifferences = new byte[256],
            };
        }
    }

    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void LogCallback(IntPtr context, IntPtr line);

    // Texts: (buffer, capacity, needed), as vorkal.h describes.
    public static class Api
    {
        const string Library = "VorkalC";
        const CallingConvention C = CallingConvention.Cdecl;

        [DllImport(Library, CallingConvention = C)] public static extern IntPtr vorkal_version();
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_last_error(ref ErrorRecord error);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_last_error_operation(byte[] buffer, uint capacity, out uint needed);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_last_error_message(byte[] buffer, uint capacity, out uint needed);
        [DllImport(Library, CallingConvention = C)] public static extern void vorkal_clear_last_error();

        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_wrapper_create(int runInService, out IntPtr wrapper);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_wrapper_open(IntPtr wrapper);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_wrapper_close(IntPtr wrapper);
        [DllImport(Library, CallingConvention = C)] public static extern void vorkal_wrapper_destroy(IntPtr wrapper);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_set_runtime_path(byte[] utf8Path);

        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_get_adapters_info(IntPtr wrapper, [In, Out] AdapterRecord[] adapters, uint capacity, out uint count);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_adapter_name(IntPtr wrapper, uint position, byte[] buffer, uint capacity, out uint needed);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_adapter_driver_version(IntPtr wrapper, uint position, byte[] buffer, uint capacity, out uint needed);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_get_displays_info(IntPtr wrapper, [In, Out] DisplayRecord[] displays, uint capacity, out uint count);

        // BEGIN GENERATED: operations (scripts/generate-bindings.py)
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_get_power_optimization_caps(IntPtr wrapper, uint adapterIndex, ref PowerOptimizationSettings caps);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_get_set_power_optimization_setting(IntPtr wrapper, uint adapterIndex, ref PowerSettingsRequest request);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_get_set_dpst(IntPtr wrapper, uint adapterIndex, ref DpstSettingRequest request);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_get_set_lace(IntPtr wrapper, uint adapterIndex, ref LaceSettingRequest request);

        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_get_supported_scaling_capability(IntPtr wrapper, uint adapterIndex, uint displayId, ref DisplayScalingValues scaling);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_get_current_scaling(IntPtr wrapper, uint adapterIndex, uint displayId, ref DisplayScalingValues scaling);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_set_current_scaling(IntPtr wrapper, uint adapterIndex, uint displayId, ref DisplayScalingValues scaling);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_get_override_output_format(IntPtr wrapper, uint adapterIndex, uint displayId, ref OverrideOutputFormatValues format);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_set_override_output_format(IntPtr wrapper, uint adapterIndex, uint displayId, ref OverrideOutputFormatValues values);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_reset_override_output_format(IntPtr wrapper, uint adapterIndex, uint displayId);

        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_get_set_video_setting(IntPtr wrapper, uint adapterIndex, ref VideoSettingsRequest request);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_get_set_all_video_settings(IntPtr wrapper, uint adapterIndex, ref VideoSettingsRequest request);
        // END GENERATED

        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_profile_create(out IntPtr profile);
        [DllImport(Library, CallingConvention = C)] public static extern void vorkal_profile_destroy(IntPtr profile);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_profile_capture(IntPtr wrapper, IntPtr profile);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_profile_settings(IntPtr profile, [In, Out] SettingRecord[] settings, uint capacity, out uint count);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_profile_add(IntPtr profile, ref SettingRecord setting);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_profile_diff(IntPtr wanted, IntPtr current, [In, Out] SettingResultRecord[] results, uint capacity, out uint count);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_profile_apply(IntPtr wrapper, IntPtr wanted, [In, Out] SettingResultRecord[] results, uint capacity, out uint count);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_profile_undo(IntPtr applied, IntPtr undo);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_profile_revert(IntPtr wrapper, IntPtr undo, [In, Out] SettingResultRecord[] results, uint capacity, out uint count);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_profile_read_file(IntPtr profile, byte[] path);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_profile_write_file(IntPtr profile, byte[] path);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_profile_read_buffer(IntPtr profile, byte[] text, UIntPtr size);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_profile_write_buffer(IntPtr profile, byte[] buffer, uint capacity, out uint needed);

        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_log_info(byte[] utf8Message);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_log_error(byte[] utf8Message);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_set_log_file_path(byte[] utf8Path);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_set_log_callback(LogCallback callback, IntPtr context);

        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_library_version(byte[] buffer, uint capacity, out uint needed);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_platform_name(byte[] buffer, uint capacity, out uint needed);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_vendor_library_source(out int source);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_vendor_library_requested_path(byte[] buffer, uint capacity, out uint needed);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_vendor_library_loaded_file(byte[] buffer, uint capacity, out uint needed);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_load_failure_path(byte[] buffer, uint capacity, out uint needed);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_load_failure_reason(byte[] buffer, uint capacity, out uint needed);
        [DllImport(Library, CallingConvention = C)] public static extern int vorkal_missing_entries(byte[] buffer, uint capacity, out uint needed);
    }
}
