// Exports of a plug-in named from its code, so that no .def file is needed: each macro puts one
// export directive into the object file's .drectve section, and the linker makes an entry of the
// DLL's export table from it. Use the macros at namespace scope, followed by a semicolon.
#pragma once

// Exports the extern "C" __stdcall function `function`, whose arguments take `argBytes` bytes,
// under `exportName`, a narrow string literal: the name is the literal's bytes in the execution
// character set (GBK), as the host looks it up.
#define KESTRAVE_EXPORT_AS(exportName, function, argBytes)                            \
  [[gnu::section(".drectve"), gnu::used]] static const char function##ExportEntry[] = \
      " -export:\"" exportName "\"=" #function "@" #argBytes

// Exports `function` (const char* __stdcall (const char* apiTable, const char* pluginKey)) under
// "初始化", the name the host calls to register a plug-in.
#define KESTRAVE_EXPORT_INITIALIZE(function) KESTRAVE_EXPORT_AS("初始化", function, 8)
