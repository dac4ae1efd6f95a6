UNCONFINED STRIP: ONE LAYER, ONE ROW, 21 COLUMNS OF 10 BY 10, CONVERTIBLE
K = 10, BOTTOM 0, TOP 20, COLUMNS 1 AND 21 FIXED AT 10 AND 5, START 0.5
         1         1        21         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
10.0 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 5.0
       1.0         1       1.0                   0
