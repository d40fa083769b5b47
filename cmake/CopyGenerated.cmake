# Copies generated files of a plain build (FROM) into this build (TO):
#   cmake -DFROM=<dir> -DTO=<dir> -DFILES=<name>,<name>... -P CopyGenerated.cmake
# Generated sources name their data files by absolute path (.incbin); those paths are moved from
# FROM to TO so that this build compiles its own copies. Files whose bytes did not change keep
# their time stamps, so that nothing is compiled again for them.
string(REPLACE "," ";" FILES "${FILES}")
foreach(f IN LISTS FILES)
  get_filename_component(_dir ${TO}/${f} DIRECTORY)
  file(MAKE_DIRECTORY ${_dir})
  if(f MATCHES "\\.(cpp|h)$")
    file(READ ${FROM}/${f} _text)
    string(REPLACE "${FROM}/" "${TO}/" _text "${_text}")
    file(WRITE ${TO}/${f}.tmp "${_text}")
    file(COPY_FILE ${TO}/${f}.tmp ${TO}/${f} ONLY_IF_DIFFERENT)
    file(REMOVE ${TO}/${f}.tmp)
  else()
    file(COPY_FILE ${FROM}/${f} ${TO}/${f} ONLY_IF_DIFFERENT)
  endif()
endforeach()
