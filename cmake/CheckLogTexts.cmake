# cmake -DROOT=<source dir> -P CheckLogTexts.cmake
# Fails when a text in src/ starts with a class name and a member or a colon
# ("TFoo.Bar", "TFoo: "): messages and log lines say in plain words what
# failed and why. The texts below, whole, are the fixed log and error texts
# that name a step of the work; log readers and older logs know them, so
# they stay as they are, and no new ones are added.
cmake_policy(SET CMP0057 NEW)
set(_kept
  "In TConvertSessionExecutor.Execute, "
  "In TSqlCreator.ParseNumber, "
  "In TUniDBWriter.Write, All Date: "
  "TConvertSessionObjectFactory."
  "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: "
  "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: "
  "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: "
  "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: "
  "TDBDictionary.GetDBFieldTypes: "
  "TDBDictionary.GetFieldNames: "
  "TDBDictionary.GetTableInfo: "
  "TDBFieldTypeMap.ConvertType: "
  "TDBTableStruct.FillStruct, DBType: "
  "TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: "
  "TDBTableStruct.FillStruct, GetFieldDBTypes: "
  "TDBToDBSessionObjectFactory."
  "TGridDataConverter.ConvertOneRecord "
  "TGridDataConverter.ConvertOneRecord DataWriter.Write "
  "TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20"
  "TGridDataConverter.EndConvert DataWriter.AfterWork"
  "TGridDataConverter.EndConvert Done"
  "TGridDataConverter.Init BadFileCreator"
  "TGridDataConverter.Init BadFileCreator.StartCreate"
  "TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen"
  "TGridDataConverter.Init ConvertItem.Prepare"
  "TGridDataConverter.Init DataReader"
  "TGridDataConverter.Init DataReader.Open"
  "TGridDataConverter.Init DataWriter"
  "TGridDataConverter.StartConvert DataReader.GotoIndex"
  "TGridDataConverter.StartConvert DataWriter.BeforeWork"
  "TGridDataConverter.StartConvert Done"
  "TNToNItemMapOptions.GetOriginIndex("
  "TOneByOneExecutor.SetValue "
  "TOracleDBDictionary.GetTableInfo: "
  "TSqliteDBDictionary.GetConstraints: "
  "TSqliteDBDictionary.GetUniqueIndexFields: "
  "TTableDestOptions.LoadFromFile, Parse Fields Error."
  "TTableInfoMapper.ConvertDefaultValuesByDestDBType: "
  "TTableInfoMapper.ConvertDefaultValuesBySourceDBType: "
  "TTableInfoMapper.Map: "
  "TTableInfoMapper.SimplifyDefaultValue: "
  "TTableStruct.ReadSourceSample"
  "TTableStruct.ReadSourceSampleForFieldTypes"
  "TTableStruct.ReadSourceSampleForToFile"
  "TUniDBReader.GotoIndex, param index: "
  "TUniDBReader.Open"
  "TUniDBReader.OpenFirst")
set(_pattern "\"(In )?T[A-Z][A-Za-z0-9]*[a-z][A-Za-z0-9]*[.:][^\"]*\"")
file(GLOB_RECURSE _files RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp)
set(_bad "")
foreach(f ${_files})
  file(STRINGS ${ROOT}/${f} _lines REGEX "${_pattern}")
  foreach(line IN LISTS _lines)
    if(line MATCHES "^[ \t]*//")
      continue()
    endif()
    string(REGEX MATCHALL "${_pattern}" _hits "${line}")
    foreach(hit IN LISTS _hits)
      string(REGEX REPLACE "^\"(.*)\"$" "\\1" _text "${hit}")
      if(NOT _text IN_LIST _kept)
        list(APPEND _bad "${f}: ${_text}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(_bad)
  string(REPLACE ";" "\n  " _list "${_bad}")
  message(FATAL_ERROR "Texts that start with a class name (say what failed and why instead):\n  ${_list}")
endif()
