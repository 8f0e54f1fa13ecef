# Writes the page's service worker from its template: the files it keeps
# for offline use, and a version made from their names and bytes, so that a
# build that changes any of them is a new service worker with a new cache.
#
#   cmake -DPAGE_DIR=FOLDER "-DFILES=index.html;page.js;..." -DTEMPLATE=service_worker.js.in -P service_worker.cmake
#
# FILES are names in PAGE_DIR, each one a URL relative to the worker as it
# stands; the folder itself, "./", is index.html as a server gives it.

foreach(variable PAGE_DIR FILES TEMPLATE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "service_worker.cmake needs ${variable}")
  endif()
endforeach()

set(PAGE_FILES "'./'")
set(hashes "")
foreach(file IN LISTS FILES)
  if(NOT file MATCHES "^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*$")
    message(FATAL_ERROR "service_worker.cmake: '${file}' is not a plain name to put in the worker")
  endif()
  if(NOT EXISTS "${PAGE_DIR}/${file}")
    message(FATAL_ERROR "service_worker.cmake: ${PAGE_DIR}/${file} is missing")
  endif()
  file(SHA256 "${PAGE_DIR}/${file}" hash)
  string(APPEND PAGE_FILES ", '${file}'")
  string(APPEND hashes "${file} ${hash}\n")
endforeach()
string(SHA256 PAGE_VERSION "${hashes}")

# Written beside the worker and moved over it, so that a failed write never
# leaves half a worker to be served.
configure_file("${TEMPLATE}" "${PAGE_DIR}/service_worker.js.new" @ONLY)
file(RENAME "${PAGE_DIR}/service_worker.js.new" "${PAGE_DIR}/service_worker.js")
