# Writes OUTPUT/user/varnok.service and OUTPUT/system/varnok.service, both
# starting the varnokd at VARNOKD. Included by the install step, which alone
# knows the prefix, and run by the units' tests against the built program:
#   cmake -DVARNOKD=PATH -DOUTPUT=FOLDER -P configure_units.cmake
foreach(kind user system)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${kind}/varnok.service.in ${OUTPUT}/${kind}/varnok.service @ONLY)
endforeach()
