# Fails when a C++ source of the tree disagrees with .clang-format.
#   cmake -DROOT=<source folder> -DCLANG_FORMAT=<clang-format-14> -P tests/FormatCheck.cmake
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format-14 is not installed (bash setup.sh test installs it)")
endif()
set(sources "")
foreach(dir archive bench browser compiler fuzz pixloadr platform shared tests tools viewer)
  file(GLOB_RECURSE found ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.h)
  list(APPEND sources ${found})
endforeach()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
  WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result ERROR_VARIABLE report)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Sources disagree with .clang-format (clang-format -i FILE mends them):\n${report}")
endif()
