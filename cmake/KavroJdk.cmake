# The JDK of the build machine: when JAVA_HOME is not given, the one whose javac is on the path,
# so that jni.h, libjvm and the compiler of the desktop host all come from the same JDK.
if(NOT DEFINED JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
  find_package(Java QUIET COMPONENTS Development)
  if(Java_JAVAC_EXECUTABLE)
    file(REAL_PATH "${Java_JAVAC_EXECUTABLE}" _kavro_javac)
    get_filename_component(_kavro_jdk_bin "${_kavro_javac}" DIRECTORY)
    get_filename_component(_kavro_jdk "${_kavro_jdk_bin}" DIRECTORY)
    set(JAVA_HOME "${_kavro_jdk}" CACHE PATH "JDK used for jni.h and libjvm")
  endif()
elseif(NOT DEFINED JAVA_HOME)
  set(JAVA_HOME "$ENV{JAVA_HOME}" CACHE PATH "JDK used for jni.h and libjvm")
endif()
