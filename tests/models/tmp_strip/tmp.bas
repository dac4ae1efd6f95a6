TMP STRIP OF CODE 43 BETWEEN FIXED HEADS 100 AND 90
FOUR STEPS OF 5
         1         1        11         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
100.0 99.0 98.0 97.0 96.0 95.0 94.0 93.0 92.0 91.0 90.0
      20.0         4       1.0        TR         0
