# cmake -DDIR=folder -P EmptyFolder.cmake: removes everything inside the folder, keeping it.
file(GLOB entries LIST_DIRECTORIES true "${DIR}/*")
if(entries)
  file(REMOVE_RECURSE ${entries})
endif()
