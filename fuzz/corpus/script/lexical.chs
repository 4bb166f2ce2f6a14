a/*x*/b "quoted text" "" /*/ x */ y
line//comment
next "a//b
c" ;; {} a / b a/b
