DENSITY PAIR: ONE LAYER, ONE ROW, 21 COLUMNS OF 1 BY 1, THICKNESS 1, K 1
ENDS HELD AT 2 AND 0, LINEAR START: DARCY FLUX 0.1; 10 TRANSIENT STEPS OF 1 D, THEN 3 STEADY STEPS OF 1 D
         1         1        21         2         4         1

         1         0
INTERNAL 1 (FREE) -1
-1 19*1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
2.0 1.9 1.8 1.7 1.6 1.5 1.4 1.3 1.2 1.1
1.0 0.9 0.8 0.7 0.6 0.5 0.4 0.3 0.2 0.1
0.0
      10.0        10       1.0        TR
       3.0         3       1.0        SS
