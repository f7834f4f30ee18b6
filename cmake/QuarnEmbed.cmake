# quarn_embed_files(TARGET file ...)
# Each file, given relative to the current source folder, becomes
# <build>/<same path>.inc: its bytes as a list for an array initialiser,
# included as "<folder>/<file>.inc" from the target's sources. Regenerated
# when the file changes.
function(quarn_embed_files target)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(file ${ARGN})
    set(input ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    set(output ${CMAKE_BINARY_DIR}/${folder}/${file}.inc)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
      DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
      COMMENT "Embedding ${folder}/${file}"
      VERBATIM)
    target_sources(${target} PRIVATE ${output})
  endforeach()
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR})
endfunction()
