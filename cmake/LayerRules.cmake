# The layers, from the ground up: each folder of the product names the folders its
# files may include (its own always). A file that includes any other folder of the
# project fails the configuration, naming the file, the include and what its
# folder may use. docs/architecture.md draws the same table.
#
# Run alone on another tree: cmake -DKESTROW_LAYERS_ROOT=<folder> -P cmake/LayerRules.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(KESTROW_LAYERS
  "src/base:"
  "src/shared:src/base"
  "src/platform:src/base src/shared"
  "src/log:src/base src/shared src/platform"
  "src/pairing:src/base src/shared src/platform"
  "src/xcode:src/base src/shared src/platform src/log"
  "src/catalogue:src/base src/shared src/platform src/log src/xcode"
  "src/streaming:src/base src/shared src/platform src/log src/pairing src/xcode src/catalogue"
  "src/hub:src/base src/shared src/platform src/log src/pairing src/xcode src/catalogue"
  "src/qt:src/base"
  "src/kit:src/base src/shared src/platform src/log src/xcode src/streaming simkit/protocol simkit/devices"
  "src/ui:src/base src/shared src/platform src/log src/pairing src/xcode src/catalogue src/hub src/qt"
  "src/app:src/base src/shared src/platform src/log src/pairing src/xcode src/catalogue src/streaming src/kit src/hub src/ui src/qt"
  "src/agent:simkit/services"
  "simkit/stamp:"
  "simkit/protocol:src/base"
  "simkit/services:simkit/protocol"
  "simkit/devices:src/base simkit/protocol"
  "simkit/runtime:src/base simkit/protocol simkit/devices simkit/stamp"
  "simkit/tools:src/base simkit/protocol simkit/devices"
  "client:src/base src/shared src/platform simkit/stamp"
  "headset:src/base src/shared src/platform client"
  "viewer:src/base src/shared src/platform src/qt client"
  "web/crypto:src/base"
  "web/gateway:src/base src/shared src/platform client web/crypto")

# The folder an include names: "simkit/<part>/…", "web/<part>/…", "client/…", "headset/…",
# "viewer/…", or a folder of src/ ("ui/desktop/…" is src/ui). Empty for a name of no folder
# here.
function(kestrow_layer_of include root result)
  set(folder "")
  if(include MATCHES "^((simkit|web)/[^/]+)/")
    set(folder "${CMAKE_MATCH_1}")
  elseif(include MATCHES "^(client|headset|viewer)/")
    set(folder "${CMAKE_MATCH_1}")
  elseif(include MATCHES "^([^/]+)/" AND IS_DIRECTORY "${root}/src/${CMAKE_MATCH_1}")
    set(folder "src/${CMAKE_MATCH_1}")
  endif()
  set(${result} "${folder}" PARENT_SCOPE)
endfunction()

# Fails the configuration at the first folder whose files include a folder it may not.
function(kestrow_check_layers root)
  set(problems "")
  foreach(rule IN LISTS KESTROW_LAYERS)
    string(REPLACE ":" ";" parts "${rule}")
    list(GET parts 0 folder)
    list(LENGTH parts count)
    set(allowed "")
    if(count GREATER 1)
      list(GET parts 1 allowed)
      separate_arguments(allowed UNIX_COMMAND "${allowed}")
    endif()
    file(GLOB_RECURSE files "${root}/${folder}/*.h" "${root}/${folder}/*.cpp")
    foreach(file IN LISTS files)
      file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" include "${line}")
        kestrow_layer_of("${include}" "${root}" used)
        if(used AND NOT used STREQUAL folder AND NOT used IN_LIST allowed)
          file(RELATIVE_PATH shown "${root}" "${file}")
          string(REPLACE ";" " " may "${allowed}")
          if(may STREQUAL "")
            set(may "nothing of the project")
          endif()
          string(APPEND problems "\n  ${shown} includes \"${include}\": ${folder} may use only ${may}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "An include runs against the layers (docs/architecture.md):${problems}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT KESTROW_LAYERS_ROOT)
    message(FATAL_ERROR "usage: cmake -DKESTROW_LAYERS_ROOT=<folder> -P LayerRules.cmake")
  endif()
  kestrow_check_layers("${KESTROW_LAYERS_ROOT}")
  message(STATUS "The includes of ${KESTROW_LAYERS_ROOT} follow the layers")
endif()
