# Prints a program's size after its link: cmake -DPROGRAM=path -P print_size.cmake
file(SIZE ${PROGRAM} bytes)
get_filename_component(name ${PROGRAM} NAME)
message(STATUS "${name}: ${bytes} bytes (bench/size/run.sh for sections and libraries)")
